/*
 * Puts the widgets into one column on the card in list order; with spacing at 0, gaps have to come
 * from the children themselves.
 */
#include "app/design/lumeno_surface.h"

#include "app/design/height_cached_layout.h"

#include <QVBoxLayout>

namespace korvik::design {

LumenoSurface::LumenoSurface(const QList<QWidget *> &children, QWidget *parent) : DesignCard(parent)
{
    setObjectName(QStringLiteral("lumeno-surface"));
    auto *layout = new HeightCachedColumn(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    for (QWidget *child : children)
        layout->addWidget(child);
}

} // namespace korvik::design
