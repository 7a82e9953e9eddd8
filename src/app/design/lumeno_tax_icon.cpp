/*
 * Picks an icon and a circle colour from the tax name once, at construction, and paints both from
 * that stored style.
 */
#include "app/design/lumeno_tax_icon.h"

#include <QPainter>

namespace korvik::design {

LumenoTaxIcon::LumenoTaxIcon(const QString &taxName, QWidget *parent) : QWidget(parent), m_style(styleFor(taxName))
{
    setObjectName(QStringLiteral("lumeno-tax-icon"));
    setFixedSize(44, 44);
    setAccessibleName(taxName);
}

LumenoTaxIcon::Style LumenoTaxIcon::styleFor(const QString &taxName)
{
    // Lower-cased once, so that the lower-case fragments below match names in any case.
    const QString name = taxName.toLower();
    // The order decides when a name holds two fragments: "Porez i zdravstvo" gets the document,
    // not the heart.
    if (name.contains(QLatin1String("porez")))
        return {DesignIcon::Document, QColor::fromRgba(0xFFFFE7C7)};
    if (name.contains(QLatin1String("zdrav")))
        return {DesignIcon::Heart, QColor::fromRgba(0xFFD9F2ED)};
    if (name.contains(QLatin1String("nezapos")))
        return {DesignIcon::Shield, QColor::fromRgba(0xFFE6E8FB)};
    return {DesignIcon::Person, QColor::fromRgba(0xFFDDEEFF)};
}

void LumenoTaxIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.circle);
    painter.drawEllipse(QRectF(0, 0, 44, 44));
    // A 24 icon in a 44 circle leaves 20, so 10 on each side centres it.
    paintTintedIcon(painter, designIcon(m_style.icon), QRectF(10, 10, 24, 24), QColor::fromRgba(iconInk));
}

} // namespace korvik::design
