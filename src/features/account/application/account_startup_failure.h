#pragma once

#include "core/errors/errors.h"

namespace korvik::account {

enum class AccountStartupStage { configuration, authentication, access };

// The account start-up failed in `stage`. A state error, so the provider container never
// retries it: a broken configuration does not mend itself. It passes on the message of its
// cause, technical when the cause's was.
class AccountStartupFailure : public StateError
{
public:
    AccountStartupFailure(AccountStartupStage stage, const Error &cause,
                          std::source_location where = std::source_location::current());
    AccountStartupStage stage() const noexcept { return m_stage; }
    QString kind() const override;

private:
    AccountStartupStage m_stage;
};

QLatin1StringView accountStartupStageName(AccountStartupStage stage);

} // namespace korvik::account
