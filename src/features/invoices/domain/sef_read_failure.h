#pragma once

#include "core/errors/errors.h"
#include "core/time/date_time.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace korvik::invoices {

// Why a read from SEF failed. Every failure of the SEF read client is one of these, so callers
// can show its standard text or decide to retry.
class SefReadFailure
{
public:
    enum Value {
        missingId,
        configuration,
        unauthorized,
        notFound,
        network,
        pdfPreparing,
        unexpected,
        timeout,
        forbidden,
        rateLimited,
        server,
        tooLarge
    };

    constexpr SefReadFailure(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }      // NOLINT(google-explicit-constructor)

    static const QList<SefReadFailure> &values();
    QString name() const;
    // The one Serbian text of the failure, used unchanged by every screen that shows it.
    QString text() const;

private:
    Value m_value;
};

// A failed SEF read. The message is the failure's standard text; the HTTP status, content
// type, body length and retry delay are for diagnostics and the retry policy only.
class SefReadException : public Error
{
public:
    explicit SefReadException(SefReadFailure failure, std::optional<int> httpStatus = std::nullopt,
                              std::optional<QString> contentType = std::nullopt,
                              std::optional<qint64> bodyLength = std::nullopt,
                              std::optional<std::chrono::milliseconds> retryAfter = std::nullopt,
                              std::source_location where = std::source_location::current());

    SefReadFailure failure() const noexcept { return m_failure; }
    std::optional<int> httpStatus() const noexcept { return m_httpStatus; }
    const std::optional<QString> &contentType() const noexcept { return m_contentType; }
    std::optional<qint64> bodyLength() const noexcept { return m_bodyLength; }
    std::optional<std::chrono::milliseconds> retryAfter() const noexcept { return m_retryAfter; }
    QString kind() const override;

    // The wait a Retry-After header asks for: whole seconds (0 or more; a negative number is
    // nothing), or an HTTP date minus `now` (zero once passed). Anything else, or no header, is
    // nothing.
    static std::optional<std::chrono::milliseconds> parseRetryAfter(const std::optional<QString> &value,
                                                                    const DateTime &now);

private:
    SefReadFailure m_failure;
    std::optional<int> m_httpStatus;
    std::optional<QString> m_contentType;
    std::optional<qint64> m_bodyLength;
    std::optional<std::chrono::milliseconds> m_retryAfter;
};

} // namespace korvik::invoices
