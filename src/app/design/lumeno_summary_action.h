#pragma once

#include "app/design/design_card.h"

#include <QIcon>
#include <QStringList>

namespace korvik::design {

// A summary card: icon, title and a few lines (each cut after three lines), and, when it
// has an action, a chevron; the whole card is then the tap target.
class LumenoSummaryAction : public DesignCard
{
    Q_OBJECT

public:
    LumenoSummaryAction(const QString &title, const QIcon &icon, const QStringList &lines,
                        std::function<void()> onTap = {}, QWidget *parent = nullptr);
};

} // namespace korvik::design
