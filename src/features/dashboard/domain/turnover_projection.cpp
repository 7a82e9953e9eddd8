/*
 * Derives the excess, remainder and warning of a projection from its amounts on every call;
 * nothing is cached.
 */
#include "features/dashboard/domain/turnover_projection.h"

#include <algorithm>

namespace korvik::dashboard {

qint64 TurnoverProjection::annualExcessMinor() const
{
    return std::max<qint64>(projectedAnnualTurnoverMinor() - annualLimitMinor, 0);
}

qint64 TurnoverProjection::annualRemainingMinor() const
{
    return std::max<qint64>(annualLimitMinor - projectedAnnualTurnoverMinor(), 0);
}

qint64 TurnoverProjection::rollingExcessMinor() const
{
    // Needs no clamp at 0, since a breach turnover is present only when it is above the limit.
    return rollingBreachTurnoverMinor ? *rollingBreachTurnoverMinor - rollingLimitMinor : 0;
}

qint64 TurnoverProjection::rollingDecisionTurnoverMinor() const
{
    return rollingBreachTurnoverMinor.value_or(rollingTurnoverMinor + rollingAmountMinor);
}

bool TurnoverProjection::showsAnnualSafetyWarning() const
{
    // With a limit of 50,000,000 the warning runs from 40,000,000 to 50,000,000; at 50,000,001
    // exceedsAnnualLimit() takes over.
    const qint64 threshold =
        annualLimitMinor > annualSafetyMarginMinor ? annualLimitMinor - annualSafetyMarginMinor : 0;
    const qint64 projected = projectedAnnualTurnoverMinor();
    return threshold <= projected && projected <= annualLimitMinor;
}

} // namespace korvik::dashboard
