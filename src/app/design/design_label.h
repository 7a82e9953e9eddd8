#pragma once

#include "app/design/design_colors.h"

#include <QList>
#include <QWidget>

#include <utility>

namespace korvik::design {

// Text that wraps to at most `maxLines` lines (0: no limit) and ends the last one with an
// ellipsis when there is more. Its height follows the width it is given.
class DesignLabel : public QWidget
{
    Q_OBJECT

public:
    explicit DesignLabel(const QString &text, int maxLines = 0, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setTextColor(const QColor &color);
    // The text colour taken from the theme at paint time.
    void setInk(DesignInk ink);
    QColor currentColor() const;
    int maxLines() const { return m_maxLines; }
    // The lines as shown at `width`, the last one elided when cut.
    QStringList visibleLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    int m_maxLines;
    QColor m_color;
    DesignInk m_ink;
    // Heights already measured at a width, for the current text and font.
    mutable QList<std::pair<int, int>> m_heights;
};

} // namespace korvik::design
