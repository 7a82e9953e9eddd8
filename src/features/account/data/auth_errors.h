#pragma once

#include "core/errors/errors.h"

namespace korvik::account {

// The authentication service refused a request: its HTTP status and its error code
// ("invalid_credentials", "refresh_token_not_found", ...; empty when it named none). The
// message is the service's own English text: technical, and never logged.
class AuthApiError : public Error
{
public:
    AuthApiError(int status, QString code, QString message,
                 std::source_location where = std::source_location::current());

    int status() const noexcept { return m_status; }
    const QString &code() const noexcept { return m_code; }
    QString kind() const override;

private:
    int m_status;
    QString m_code;
};

// The service could not be reached or answered that it is unavailable (no connection, TLS
// refused, the gateway statuses 502, 503 and 504), or the operation's time ran out while a
// request was on its way (timedOut()). Worth trying again later.
class AuthRetryableFetchError : public Error
{
public:
    explicit AuthRetryableFetchError(QString reason, bool timedOut = false,
                                     std::source_location where = std::source_location::current());

    bool timedOut() const noexcept { return m_timedOut; }
    QString kind() const override;

private:
    bool m_timedOut;
};

} // namespace korvik::account
