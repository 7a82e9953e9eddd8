/*
 * Fills the two authentication errors: the message goes to the base class as technical text, the
 * details stay in the members, and kind() gives a fixed name for logging without that message.
 */
#include "features/account/data/auth_errors.h"

namespace korvik::account {

AuthApiError::AuthApiError(int status, QString code, QString message, std::source_location where)
    : Error(TechnicalText(std::move(message)), where), m_status(status), m_code(std::move(code))
{
}

QString AuthApiError::kind() const
{
    return QStringLiteral("AuthApiError");
}

AuthRetryableFetchError::AuthRetryableFetchError(QString reason, bool timedOut, std::source_location where)
    : Error(TechnicalText(std::move(reason)), where), m_timedOut(timedOut)
{
}

QString AuthRetryableFetchError::kind() const
{
    return QStringLiteral("AuthRetryableFetchError");
}

} // namespace korvik::account
