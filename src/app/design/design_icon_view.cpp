/*
 * Shows an icon in a fixed square and asks the ink callback for its colour at each repaint, so a
 * theme change needs no stored colour to be updated.
 */
#include "app/design/design_icon_view.h"

#include "app/design/design_colors.h"
#include "app/design/design_icons.h"

#include <QPainter>

namespace korvik::design {

DesignIconView::DesignIconView(const QIcon &icon, int size, Ink ink, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_ink(std::move(ink))
{
    setFixedSize(size, size);
    // Clicks pass through to the widget beneath, such as an enclosing button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DesignIconView::setInk(Ink ink)
{
    m_ink = std::move(ink);
    update();
}

QColor DesignIconView::currentColor() const
{
    const DesignColors colors = DesignColors::of(this);
    // An empty ink falls back to the theme's onSurface colour.
    return m_ink ? m_ink(colors) : colors.onSurface;
}

void DesignIconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTintedIcon(painter, m_icon, QRectF(0, 0, m_size, m_size), currentColor());
}

} // namespace korvik::design
