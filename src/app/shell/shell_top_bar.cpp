/*
 * Paints the shell's top bar and empties the horizontal row that holds its content. setColors
 * stores the base colour and gradient strength, derives a contrasting foreground from that colour
 * and schedules a repaint; paintEvent then works the gradient out again from the stored values, so
 * a colour change leaves the widgets in the row alone.
 */
#include "app/shell/shell_top_bar.h"

#include "app/theme/color.h"
#include "app/theme/color_contrast.h"

#include <QHBoxLayout>
#include <QLayoutItem>
#include <QLinearGradient>
#include <QPainter>

namespace korvik::app::shell {

ShellTopBar::ShellTopBar(QWidget *parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("topNavigation"));
    m_row->setContentsMargins(12, 6, 12, 6);
    m_row->setSpacing(8);
    setColors(QColor::fromRgba(theme::colors::navigationNavy), 0.12);
}

void ShellTopBar::clearRow()
{
    // takeAt returns null once the layout is empty, which ends the loop. It also hands over
    // ownership of the item, hence the delete below.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Later: the bar is often rebuilt from a slot of one of its own buttons.
            widget->hide();
            // Deleting the layout item does not delete its widget, which is still a child of the
            // bar until this call.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

void ShellTopBar::setColors(const QColor &background, qreal gradientStrength)
{
    m_background = background;
    m_strength = gradientStrength;
    m_foreground = theme::contrastForeground(theme::Color::fromArgb(background.rgba())).toQColor();
    update();
}

void ShellTopBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const auto stops = theme::navigationGradient(theme::Color::fromArgb(m_background.rgba()), m_strength);
    QLinearGradient gradient(rect().topLeft(), rect().topRight());
    gradient.setColorAt(0, stops.first.toQColor());
    gradient.setColorAt(1, stops.second.toQColor());
    painter.fillRect(rect(), gradient);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
}

} // namespace korvik::app::shell
