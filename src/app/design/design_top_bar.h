#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

namespace korvik::design {

class DesignLabel;

// A top bar 56 high: the back control while the page can go back, the title on one line
// (cut with an ellipsis) and trailing controls.
class DesignTopBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int barHeight = 56;
    static constexpr int defaultTitleSpacing = 16;

    explicit DesignTopBar(const QString &title = {}, const QList<QWidget *> &trailing = {}, QWidget *parent = nullptr);

    QString title() const;
    // Space before the title; the page frame sets it to 0 so the title starts at the inset.
    void setTitleSpacing(int spacing);
    int titleSpacing() const { return m_titleSpacing; }
    void setCanGoBack(bool canGoBack);
    bool canGoBack() const;
    QToolButton *backButton() const { return m_back; }

    QSize sizeHint() const override;

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
    QToolButton *m_back;
    DesignLabel *m_title;
    int m_titleSpacing = defaultTitleSpacing;
};

// A tool button showing one of the kit's icons in the bar's foreground colour.
QToolButton *makeDesignIconButton(const QIcon &icon, const QString &toolTip, QWidget *parent = nullptr);

} // namespace korvik::design
