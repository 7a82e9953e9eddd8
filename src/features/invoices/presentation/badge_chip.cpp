/*
 * Draws a chip made of one label on a rounded box: the constructor sets the label inside a padded
 * layout, and paintEvent fills the box behind it. Label and box both get their colours from
 * currentColors(), which calls the stored ink function anew each time, so no colour is kept here
 * that could go stale.
 */
#include "features/invoices/presentation/badge_chip.h"

#include "app/design/design_label.h"
#include "app/design/design_typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace korvik::invoices {

namespace {
constexpr qreal cornerRadius = 6.0;
}

BadgeChip::BadgeChip(const QString &text, BadgeChipInk ink, int maxLines, QWidget *parent)
    : QWidget(parent), m_label(new design::DesignLabel(text, maxLines)), m_ink(std::move(ink))
{
    QFont font = design::designFont(design::TextStyle::LabelSmall, this->font());
    font.setWeight(QFont::Bold);
    m_label->setFont(font);
    m_label->setInk([this](const design::DesignColors &) { return currentColors().foreground; });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(0);
    layout->addWidget(m_label);
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

QString BadgeChip::text() const
{
    return m_label->text();
}

void BadgeChip::paintEvent(QPaintEvent *)
{
    const BadgeChipColors colors = currentColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel stroke is centred on its path, so half a pixel inset on each side keeps the whole
    // border inside the widget instead of cutting off its outer half.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.fillPath(path, colors.background);
    if (colors.border.isValid()) {
        painter.setPen(QPen(colors.border, 1.0));
        painter.drawPath(path);
    }
}

} // namespace korvik::invoices
