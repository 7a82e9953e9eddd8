#pragma once

#include <QList>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace korvik::design {

// The editor layout: the form and its live preview side by side (7:4) when offered at
// least 1120, each scrolling on its own ("document-form-scroll", "document-preview-scroll");
// narrower, the preview follows the form children after 16 and scrolls with them. Under
// both, the bottom bar, at most 28% of the height, scrolling when its content is taller.
class DocumentWorkspace : public QWidget
{
    Q_OBJECT

public:
    static constexpr int sideBySideWidth = 1120;
    static constexpr qreal bottomBarMaxShare = 0.28;

    DocumentWorkspace(const QList<QWidget *> &formChildren, QWidget *preview, QWidget *bottomBar,
                      QWidget *parent = nullptr);

    bool isSideBySide() const { return m_sideBySide; }
    QScrollArea *formScroll() const { return m_formScroll; }
    QScrollArea *previewScroll() const { return m_previewScroll; }
    QWidget *bottomBarFrame() const { return m_barFrame; }
    QScrollArea *bottomBarScroll() const { return m_barScroll; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLayout();
    void applyInset(int inset);
    void fitBottomBar();

    QWidget *m_preview;
    QWidget *m_bottomBar;
    QScrollArea *m_formScroll;
    QVBoxLayout *m_formLayout;
    QWidget *m_previewGap;
    QScrollArea *m_previewScroll;
    QVBoxLayout *m_previewLayout;
    QWidget *m_barFrame;
    QVBoxLayout *m_barLayout;
    QScrollArea *m_barScroll;
    int m_inset = 16;
    bool m_sideBySide = false;
    bool m_placed = false;
};

} // namespace korvik::design
