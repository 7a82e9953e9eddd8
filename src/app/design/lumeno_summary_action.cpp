/*
 * Lays out a card as one row: the icon, a column of texts and, when there is something to run, a
 * chevron. The action goes to the card, while this code only decides what to show for it. All the
 * texts and icons are fixed at construction.
 */
#include "app/design/lumeno_summary_action.h"

#include "app/design/design_colors.h"
#include "app/design/design_icon_view.h"
#include "app/design/design_icons.h"
#include "app/design/design_label.h"
#include "app/design/design_typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvik::design {

LumenoSummaryAction::LumenoSummaryAction(const QString &title, const QIcon &icon, const QStringList &lines,
                                         std::function<void()> onTap, QWidget *parent)
    : DesignCard(parent)
{
    setObjectName(QStringLiteral("lumeno-summary-action"));
    // Read before the move below, which leaves onTap in an unspecified state; the chevron test
    // further down must use this flag.
    const bool tappable = static_cast<bool>(onTap);
    setOnTap(std::move(onTap));
    setAccessibleName(title);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(0);
    auto *iconView = new DesignIconView(
        icon, 24, [](const DesignColors &c) { return c.primary; }, this);
    iconView->setObjectName(QStringLiteral("summary-action-icon"));
    row->addWidget(iconView, 0, Qt::AlignTop);
    row->addSpacing(12);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *titleLabel = new DesignLabel(title, 0, this);
    titleLabel->setObjectName(QStringLiteral("summary-action-title"));
    titleLabel->setFont(designFont(TextStyle::TitleSmall, font()));
    column->addWidget(titleLabel);
    for (const QString &line : lines) {
        // The gap comes before each line, so a card without lines ends right after its title.
        column->addSpacing(4);
        auto *lineLabel = new DesignLabel(line, 3, this);
        lineLabel->setObjectName(QStringLiteral("summary-action-line"));
        lineLabel->setFont(designFont(TextStyle::BodyMedium, font()));
        column->addWidget(lineLabel);
    }
    // Takes up spare height when the card is stretched, for instance to match a taller neighbour,
    // so the texts stay together at the top.
    column->addStretch(1);
    row->addLayout(column, 1);

    if (tappable) {
        auto *chevron = new DesignIconView(
            designIcon(DesignIcon::ChevronRight), 18, [](const DesignColors &c) { return c.onSurfaceVariant; }, this);
        chevron->setObjectName(QStringLiteral("summary-action-chevron"));
        row->addWidget(chevron, 0, Qt::AlignTop);
    }
}

} // namespace korvik::design
