/*
 * Paints a fixed-size button with a logo and, in the wide form, a name fitted into the room beside
 * it. The constructor settles the size and loads the logo once, while the pressed, hovered and
 * focused states are read at each repaint. nameRect gives the room for the name, nameScale
 * measures the name in the same font that paintEvent draws with, and the painter is scaled by the
 * result.
 */
#include "app/design/design_brand.h"

#include "app/design/design_assets.h"
#include "app/design/design_colors.h"
#include "app/design/design_typography.h"

#include <QPainter>

#include <algorithm>

namespace korvik::design {

namespace {
constexpr int brandHeight = 42;
constexpr int logoSize = 36;
constexpr int logoLeft = 4;
const QString brandName = QStringLiteral("Trevalo - Korvik");

QFont nameFont(const QFont &base)
{
    return designFont(base, 23, QFont::Bold);
}
} // namespace

DesignBrand::DesignBrand(std::function<void()> onTap, bool compact, const QColor &color, QWidget *parent)
    : QAbstractButton(parent), m_compact(compact), m_color(color),
      m_logo(designAssetPath(QString::fromLatin1(logoAsset)))
{
    setObjectName(QStringLiteral("design-brand"));
    setAccessibleName(QStringLiteral("Trevalo - Korvik - Početna"));
    setToolTip(QStringLiteral("Trevalo - Korvik - Početna"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(compact ? 64 : 216, brandHeight);
    // Makes Qt repaint on enter and leave, which the underMouse() tint in paintEvent needs.
    setAttribute(Qt::WA_Hover);
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

QSize DesignBrand::sizeHint() const
{
    return QSize(m_compact ? 64 : 216, brandHeight);
}

QRect DesignBrand::nameRect() const
{
    // 4 + 36 + 8 starts the name at x = 48; with 4 kept free on the right, a width of 216 leaves
    // 164.
    const int left = logoLeft + logoSize + 8;
    return QRect(left, 0, std::max(0, width() - left - 4), height());
}

qreal DesignBrand::nameScale() const
{
    if (m_compact)
        return 1.0;
    const qreal natural = QFontMetricsF(nameFont(font())).horizontalAdvance(brandName);
    // A natural width of 205 in 164 gives 0.8; the zero check keeps the division defined.
    return natural <= 0 ? 1.0 : std::min<qreal>(1.0, nameRect().width() / natural);
}

void DesignBrand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isDown() || underMouse() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(m_color, isDown() ? 0.10 : 0.08));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    const int logoX = m_compact ? (width() - logoSize) / 2 : logoLeft;
    const QRect logoBox(logoX, (height() - logoSize) / 2, logoSize, logoSize);
    if (!m_logo.isNull()) {
        const QSize fitted = m_logo.size().scaled(logoBox.size(), Qt::KeepAspectRatio);
        const QRect target(logoBox.x() + (logoBox.width() - fitted.width()) / 2,
                           logoBox.y() + (logoBox.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        painter.drawPixmap(target, m_logo);
    }
    if (m_compact)
        return;
    const QRect box = nameRect();
    const qreal scale = nameScale();
    painter.setFont(nameFont(font()));
    painter.setPen(m_color);
    // Moving the origin to the left middle of the box before scaling makes the name shrink towards
    // that point.
    painter.translate(box.x(), box.center().y());
    painter.scale(scale, scale);
    const QFontMetricsF metrics(painter.font());
    // drawText takes a baseline: ascent 20 and descent 6 put it at 7, so the text spans -13 to 13.
    painter.drawText(QPointF(0, (metrics.ascent() - metrics.descent()) / 2), brandName);
}

} // namespace korvik::design
