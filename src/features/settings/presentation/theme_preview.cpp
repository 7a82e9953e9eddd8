/*
 * Paints a miniature of the application in a chosen theme without applying that theme. setTheme
 * stores the settings and the brightness, and paintEvent rebuilds the theme from them on each
 * repaint, then draws from back to front: background, bar, card, texts and buttons. Positions
 * derive from the widget's size, so the picture stretches with the width.
 */
#include "features/settings/presentation/theme_preview.h"

#include "app/theme/app_theme.h"
#include "app/theme/color_contrast.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace korvik::settings {

using theme::Color;

namespace {

// Fills a rounded box and centres the text in it. An invalid border colour means no outline, which
// is how the filled and "add" buttons are drawn.
void drawButton(QPainter &p, const QRectF &box, const QColor &fill, const QColor &ink, const QColor &border,
                const QString &text)
{
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    p.fillPath(shape, fill);
    if (border.isValid()) {
        p.setPen(QPen(border, 1));
        p.drawPath(shape);
    }
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, text);
}

} // namespace

ThemePreview::ThemePreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("themePreview"));
    setMinimumHeight(190);
    // The fixed vertical policy takes its height from sizeHint, so only the width grows with the
    // layout.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThemePreview::setTheme(const theme::AppearanceSettings &settings, theme::Brightness brightness)
{
    m_settings = settings;
    m_brightness = brightness;
    // Schedules a repaint; nothing is drawn here.
    update();
}

QSize ThemePreview::sizeHint() const
{
    return QSize(420, 190);
}

void ThemePreview::paintEvent(QPaintEvent *)
{
    const theme::ThemePalette &palette = m_settings.palette(m_brightness);
    const theme::AppTheme t = theme::buildAppTheme(m_brightness, m_settings.accent(), palette);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres one-pixel lines on pixels: a 420 x 190 widget gives a frame of
    // 419 x 189 starting at 0.5.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, 8, 8);
    // Clipping to the outline rounds the corners of everything painted after it, the bar's square
    // ones included.
    p.setClipPath(outline);
    p.fillRect(frame, t.background.toQColor());

    // The bar as the shell paints it: its colour, then the gradient of that colour.
    const Color navigation =
        m_settings.navigationColor(m_brightness).value_or(Color::fromArgb(theme::colors::navigationNavy));
    const auto [from, to] = theme::navigationGradient(navigation, palette.gradient());
    const QRectF bar(frame.left(), frame.top(), frame.width(), 40);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, from.toQColor());
    gradient.setColorAt(1, to.toQColor());
    p.fillRect(bar, gradient);
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    // The text colour is chosen against the navigation colour itself, not against either end of
    // the gradient.
    p.setPen(theme::contrastForeground(navigation).toQColor());
    p.drawText(bar.adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Trevalo - Korvik    Početna    Fakture    Klijenti"));

    // The card keeps 16 pixels from the bar and from the frame's edges. At 420 x 190 the bar ends
    // at 40.5, and the card runs from 56.5 to 173.5 and is 387 wide.
    const QRectF card(frame.left() + 16, bar.bottom() + 16, frame.width() - 32, frame.height() - bar.height() - 32);
    QPainterPath cardShape;
    cardShape.addRoundedRect(card, 8, 8);
    p.fillPath(cardShape, t.card.toQColor());
    p.setPen(QPen(t.cardBorder.toQColor(), 1));
    p.drawPath(cardShape);

    p.setPen(t.foreground.toQColor());
    p.drawText(QRectF(card.left() + 16, card.top() + 12, card.width() - 32, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Faktura 12/2025"));
    font.setWeight(QFont::Normal);
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(t.visual.muted.toQColor());
    p.drawText(QRectF(card.left() + 16, card.top() + 36, card.width() - 32, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Klijent d.o.o. · 120.000,00 RSD"));

    // The 48 pixels are two side margins of 16 and two gaps of 8. A card 387 wide gives (387 - 48)
    // / 3 = 113 per button; on a wider one the buttons stop growing at 120.
    const double width = qMin(120.0, (card.width() - 48) / 3);
    // Buttons are 34 high, which leaves 14 pixels between them and the card's lower edge.
    const double top = card.bottom() - 48;
    drawButton(p, QRectF(card.left() + 16, top, width, 34), t.filledBackground.toQColor(),
               t.filledForeground.toQColor(), QColor(), QStringLiteral("Sačuvaj"));
    drawButton(p, QRectF(card.left() + 24 + width, top, width, 34), t.outlinedBackground.toQColor(),
               t.outlinedForeground.toQColor(), t.schemeColor(&theme::MaterialColorScheme::outlineVariant).toQColor(),
               QStringLiteral("Otkaži"));
    drawButton(p, QRectF(card.left() + 32 + 2 * width, top, width, 34), t.visual.add.toQColor(),
               theme::contrastForeground(t.visual.add).toQColor(), QColor(), QStringLiteral("+ Dodaj"));
}

} // namespace korvik::settings
