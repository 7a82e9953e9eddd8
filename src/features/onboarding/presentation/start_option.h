#pragma once

#include "app/design/design_card.h"

#include <QIcon>

#include <functional>

namespace korvik::onboarding {

// One way to begin, as the getting-started page offers it: a card holding one row, the icon
// at 36, the title as a compact section heading with the subtitle under it, and a chevron
// pointing right. The whole card is the tap target; a disabled option shows disabled and
// does not react.
class StartOption : public design::DesignCard
{
    Q_OBJECT

public:
    StartOption(const QIcon &icon, const QString &title, const QString &subtitle, std::function<void()> action,
                QWidget *parent = nullptr);

    void setOptionEnabled(bool enabled);
    bool isOptionEnabled() const { return m_enabled; }
    // Runs the action as a tap would (nothing while disabled).
    void choose();

private:
    std::function<void()> m_action;
    bool m_enabled = true;
};

} // namespace korvik::onboarding
