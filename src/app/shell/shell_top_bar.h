#pragma once

#include <QColor>
#include <QWidget>

class QHBoxLayout;

namespace korvik::app::shell {

// The bar across the top of the shell ("topNavigation"): the navigation colour with a light
// left-to-right gradient and a bottom border; its row is rebuilt by the shell.
class ShellTopBar : public QWidget
{
    Q_OBJECT

public:
    explicit ShellTopBar(QWidget *parent = nullptr);

    QHBoxLayout *row() const { return m_row; }
    void clearRow();
    void setColors(const QColor &background, qreal gradientStrength);
    QColor foreground() const { return m_foreground; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
    QColor m_background;
    QColor m_foreground;
    qreal m_strength = 0.12;
};

} // namespace korvik::app::shell
