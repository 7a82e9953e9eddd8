/*
 * Shows the program's name in large bold type in the middle of an otherwise empty widget.
 */
#include "app/entry/placeholder_root.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvik::app {

PlaceholderRoot::PlaceholderRoot(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholder-root"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Trevalo - Korvik"), this);
    QFont font = title->font();
    font.setPointSize(24);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    // Equal stretches above and below keep the title vertically centred at any height.
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
}

} // namespace korvik::app
