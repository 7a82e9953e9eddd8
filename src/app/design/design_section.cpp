/*
 * Builds the whole block in its constructor: a column without margins stacks a title row, a gap
 * and the child, so outer spacing is left to whoever places the section.
 */
#include "app/design/design_section.h"

#include "app/design/design_label.h"
#include "app/design/design_typography.h"
#include "app/design/height_cached_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvik::design {

DesignSection::DesignSection(const QString &title, QWidget *child, QWidget *action, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("design-section-") + title);
    auto *column = new HeightCachedColumn(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *titleText = new DesignLabel(title, 0, this);
    titleText->setObjectName(QStringLiteral("section-title"));
    titleText->setFont(designFont(TextStyle::TitleMedium, font()));
    // The title has the only stretch in the row, so it takes the spare width and the action keeps
    // its own size at the far end.
    row->addWidget(titleText, 1, Qt::AlignVCenter);
    if (action)
        row->addWidget(action, 0, Qt::AlignVCenter);
    column->addLayout(row);
    column->addSpacing(12);
    column->addWidget(child);
}

} // namespace korvik::design
