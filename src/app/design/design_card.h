#pragma once

#include "app/design/design_tap_target.h"

#include <QColor>

#include <functional>

namespace korvik::design {

// A card of the theme (card colour, radius 8, a 1 px border, a faint shadow) that can be
// one tap target. Without an action it does not react to the pointer at all.
class DesignCard : public DesignTapTarget
{
    Q_OBJECT

public:
    explicit DesignCard(QWidget *parent = nullptr);

    void setOnTap(std::function<void()> onTap);
    // A fill of the card's own in place of the theme's card colour; invalid restores it.
    void setFill(const QColor &fill);
    // Runs the action as a tap would.
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;

    virtual QColor fillColor() const;

private:
    QColor m_fill;
};

} // namespace korvik::design
