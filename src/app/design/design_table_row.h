#pragma once

#include "app/design/design_tap_target.h"

#include <QColor>

#include <functional>

class QVariantAnimation;

namespace korvik::design {

// A table row: padding 16 by 10, a bottom border in the outline variant, the primary colour
// at 7% when selected (the surface otherwise, changing over 200 ms); the whole row is the
// tap target when it has an action.
class DesignTableRow : public DesignTapTarget
{
    Q_OBJECT

public:
    static constexpr int fillAnimationMs = 200;

    DesignTableRow(QWidget *child, std::function<void()> onTap = {}, bool selected = false, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The fill the row settles on for its selection state.
    QColor targetFill() const;
    QVariantAnimation *fillAnimation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected;
    QVariantAnimation *m_animation;
};

} // namespace korvik::design
