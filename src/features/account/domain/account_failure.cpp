/*
 * Builds the account failure from a short code, which it keeps unprefixed beside the technical
 * message made from it.
 */
#include "features/account/domain/account_failure.h"

namespace korvik::account {

AccountFailure::AccountFailure(QLatin1StringView code, std::source_location where)
    : Error(TechnicalText(QStringLiteral("Account: ") + code), where), m_code(code)
{
}

QString AccountFailure::kind() const
{
    return QStringLiteral("AccountFailure");
}

} // namespace korvik::account
