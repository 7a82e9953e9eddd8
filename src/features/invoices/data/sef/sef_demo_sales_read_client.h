#pragma once

#include "features/invoices/data/sef/sef_read_answers.h"
#include "features/invoices/domain/sef_environment.h"
#include "features/settings/application/sef_agency_demo_api_key_provider.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace korvik::platform {
class Clock;
}

namespace korvik::invoices {

class SefHttpExchange;
struct SefHttpAnswer;

// A window of a SEF discovery: at most 28 calendar days, both ends included.
struct SefDiscoveryWindow
{
    QDate from;
    QDate to;

    friend bool operator==(const SefDiscoveryWindow &, const SefDiscoveryWindow &) = default;
};

// The one client through which the program reads from the SEF public API of one environment:
// a sales document's status, XML and PDF, the sales ids of a status or changed on a day, and
// the connection check's id lists and purchase XML. Every failure is a SefReadException; the
// API key goes only into the ApiKey header. A cheap value: services make one per operation.
// The HTTP client is its owner's and must outlive the reads.
class SefDemoSalesReadClient
{
public:
    static constexpr qint64 idListCap = 1024 * 1024;
    static constexpr qint64 bodyCap = 8 * 1024 * 1024;

    // Without a clock, the system's (it dates a Retry-After given as an HTTP date).
    SefDemoSalesReadClient(std::shared_ptr<SefHttpExchange> http, settings::SefAgencyDemoApiKeyProvider keys,
                           SefEnvironment environment, std::shared_ptr<const platform::Clock> clock = nullptr);

    SefEnvironment environment() const noexcept { return m_environment; }

    QCoro::Task<QString> status(qint64 salesInvoiceId, std::optional<qint64> expectedInvoiceId = std::nullopt) const;
    // SEF answers with the sales id or with its own invoice id: with `expectedInvoiceId`, either passes.
    QCoro::Task<SefStatusDetails> statusDetails(qint64 salesInvoiceId,
                                                std::optional<qint64> expectedInvoiceId = std::nullopt) const;
    QCoro::Task<QByteArray> xml(qint64 salesInvoiceId) const;
    // 202 (SEF still prepares it) is pdfPreparing; anything but a 200 with "%PDF-" unexpected.
    QCoro::Task<QByteArray> pdf(qint64 salesInvoiceId) const;
    // The ids of a sales status between two days, in SEF's order, each once. A status outside
    // salesStatuses() is the ArgumentError "Nepoznat SEF status." before any request.
    QCoro::Task<QList<qint64>> ids(QDate first, QDate last, QString status) const;
    QCoro::Task<QSet<qint64>> changedIds(QDate day) const;
    // The connection check's id list of one status, without dates, on the purchase side or
    // the sales side (each with its own statuses).
    QCoro::Task<QList<qint64>> verificationIds(QString status, bool purchaseSide) const;
    // One purchase document's XML, as received (the caller reads it).
    QCoro::Task<QByteArray> purchaseVerificationXml(qint64 purchaseInvoiceId) const;

    // The period cut into windows of at most 28 days without gaps or overlaps; the
    // ArgumentError "Period mora biti od 1 dana do 10 godina." when the last day comes before
    // the first or they lie more than 3,660 days apart.
    static QList<SefDiscoveryWindow> discoveryWindows(QDate first, QDate last);

    static const QStringList &salesStatuses();
    static const QStringList &purchaseStatuses();

private:
    using Query = QList<QPair<QString, QString>>;
    QCoro::Task<SefHttpAnswer> request(QString path, QByteArray method, Query query) const;
    QCoro::Task<SefHttpAnswer> getById(QString path, qint64 id) const;

    std::shared_ptr<SefHttpExchange> m_http;
    settings::SefAgencyDemoApiKeyProvider m_keys;
    SefEnvironment m_environment;
    std::shared_ptr<const platform::Clock> m_clock;
};

} // namespace korvik::invoices
