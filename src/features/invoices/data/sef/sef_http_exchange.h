#pragma once

#include "core/errors/errors.h"
#include "features/invoices/data/sef/sef_endpoints.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace korvik::invoices {

struct SefHttpRequest
{
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // A longer answer, declared or received, ends the exchange with tooLarge.
    qint64 maxBodyBytes = 8 * 1024 * 1024;
};

struct SefHttpAnswer
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (compared without case).
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// An exchange that ended without an answer to map: no connection or a broken one, the time
// limit, or an answer over its cap. Technical; each capability turns it into its own failure.
class SefExchangeFailure : public Error
{
public:
    enum Kind { network, timeout, tooLarge };
    SefExchangeFailure(Kind kind, QString what, std::source_location where = std::source_location::current());
    Kind failure() const noexcept { return m_kind; }
    QString kind() const override;

private:
    Kind m_kind;
};

// The one bounded HTTP exchange of every SEF call: redirects are returned, not followed; one
// time limit covers sending and reading; the declared length is checked before any byte is
// read and the collected body after every chunk, so an answer never takes more than its cap
// in memory; no cookies, no cache. Its log lines name method, path and status only, never a
// header or a body (the API key travels in a header).
//
// The "HTTP client" of the SEF services: its owner keeps it alive while exchanges run.
class SefHttpExchange
{
public:
    explicit SefHttpExchange(SefEndpoints endpoints);
    ~SefHttpExchange();
    SefHttpExchange(const SefHttpExchange &) = delete;
    SefHttpExchange &operator=(const SefHttpExchange &) = delete;

    const SefEndpoints &endpoints() const noexcept { return m_endpoints; }

    // Any status is an answer; only a failure to get one throws SefExchangeFailure.
    QCoro::Task<SefHttpAnswer> send(SefHttpRequest request);

private:
    SefEndpoints m_endpoints;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace korvik::invoices
