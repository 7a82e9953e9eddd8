/*
 * Carries the stage at which account start-up broke, along with the cause handed to the base
 * class, and gives each stage the name used in diagnostics.
 */
#include "features/account/application/account_startup_failure.h"

namespace korvik::account {

AccountStartupFailure::AccountStartupFailure(AccountStartupStage stage, const Error &cause, std::source_location where)
    : StateError(cause, where), m_stage(stage)
{
}

QString AccountStartupFailure::kind() const
{
    return QStringLiteral("AccountStartupFailure");
}

QLatin1StringView accountStartupStageName(AccountStartupStage stage)
{
    switch (stage) {
    case AccountStartupStage::configuration:
        return QLatin1StringView("configuration");
    case AccountStartupStage::authentication:
        return QLatin1StringView("authentication");
    case AccountStartupStage::access:
        return QLatin1StringView("access");
    }
    // Reached only by a value outside the enumerators. With no default branch, the compiler can
    // warn when a new stage is left out of the switch.
    return QLatin1StringView("access");
}

} // namespace korvik::account
