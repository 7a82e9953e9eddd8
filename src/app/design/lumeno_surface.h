#pragma once

#include "app/design/design_card.h"

#include <QList>

namespace korvik::design {

// A card with 16 of padding whose children stand top to bottom at the full inner width,
// without gaps between them.
class LumenoSurface : public DesignCard
{
    Q_OBJECT

public:
    explicit LumenoSurface(const QList<QWidget *> &children, QWidget *parent = nullptr);
};

} // namespace korvik::design
