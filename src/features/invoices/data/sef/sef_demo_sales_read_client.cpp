/*
 * Each read becomes one HTTP exchange whose answer is judged before anything is returned. Reads
 * that take a status or an id check it first, then pass through request(), document reads by way
 * of getById(). It fetches the API key, builds the URL and headers, sends, and turns transport
 * failures and statuses outside 200 to 299 into SefReadException. JSON bodies then go to the
 * sef_answers readers, sales XML to checkXml(), and a PDF is judged by its status and first bytes.
 * The reads change no member, so one client can serve several of them in turn.
 */
#include "features/invoices/data/sef/sef_demo_sales_read_client.h"

#include "core/errors/errors.h"
#include "core/platform/clock.h"
#include "features/invoices/data/sef/sef_http_exchange.h"
#include "features/invoices/domain/sef_read_failure.h"

#include <QUrl>

namespace korvik::invoices {

namespace {

// request() compares its path with these constants to choose the Accept header and the body cap,
// so a new JSON or id-list path has to be added to those comparisons too.
const QString salesInvoicePath = QStringLiteral("/api/publicApi/sales-invoice");
const QString salesXmlPath = QStringLiteral("/api/publicApi/sales-invoice/xml");
const QString salesPdfPath = QStringLiteral("/api/publicApi/sales-invoice/pdf");
const QString salesIdsPath = QStringLiteral("/api/publicApi/sales-invoice/ids");
const QString purchaseIdsPath = QStringLiteral("/api/publicApi/purchase-invoice/ids");
const QString changesPath = QStringLiteral("/api/publicApi/sales-invoice/changes");
const QString purchaseXmlPath = QStringLiteral("/api/publicApi/purchase-invoice/xml");

bool isJsonPath(const QString &path)
{
    return path == salesInvoicePath || path == salesIdsPath || path == purchaseIdsPath || path == changesPath;
}

// The match is case-sensitive: "New" passes, "new" does not. The callers are coroutines, so the
// error reaches whoever awaits them.
void requireStatus(const QStringList &known, const QString &status)
{
    if (!known.contains(status))
        throw ArgumentError(QStringLiteral("status"), QStringLiteral("Nepoznat SEF status."));
}

QString dayText(QDate day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// Null means the header was absent, which a failure can then tell apart from an empty value.
std::optional<QString> contentTypeOf(const SefHttpAnswer &answer)
{
    const std::optional<QByteArray> value = answer.header("content-type");
    return value ? std::optional<QString>(QString::fromLatin1(*value)) : std::nullopt;
}

} // namespace

// m_clock is never null after this, so the 429 branch in request() can call now() without a check.
SefDemoSalesReadClient::SefDemoSalesReadClient(std::shared_ptr<SefHttpExchange> http,
                                               settings::SefAgencyDemoApiKeyProvider keys, SefEnvironment environment,
                                               std::shared_ptr<const platform::Clock> clock)
    : m_http(std::move(http)), m_keys(std::move(keys)), m_environment(environment),
      m_clock(clock ? std::move(clock) : std::make_shared<const platform::SystemClock>())
{
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const QStringList &SefDemoSalesReadClient::salesStatuses()
{
    static const QStringList statuses{
        QStringLiteral("New"),     QStringLiteral("Draft"),    QStringLiteral("Sent"),     QStringLiteral("Paid"),
        QStringLiteral("Mistake"), QStringLiteral("OverDue"),  QStringLiteral("Archived"), QStringLiteral("Sending"),
        QStringLiteral("Deleted"), QStringLiteral("Approved"), QStringLiteral("Rejected"), QStringLiteral("Cancelled"),
        QStringLiteral("Storno"),  QStringLiteral("Unknown")};
    return statuses;
}

// Not a subset of the sales statuses: "Seen" and "ReNotified" exist only here, so a status has to
// be checked against its own side's list.
const QStringList &SefDemoSalesReadClient::purchaseStatuses()
{
    static const QStringList statuses{QStringLiteral("Approved"), QStringLiteral("New"),
                                      QStringLiteral("Seen"),     QStringLiteral("ReNotified"),
                                      QStringLiteral("Rejected"), QStringLiteral("Storno")};
    return statuses;
}

// The parameters are taken by value because the coroutine still uses them after it suspends, when
// a caller's temporaries may be gone.
QCoro::Task<SefHttpAnswer> SefDemoSalesReadClient::request(QString path, QByteArray method, Query query) const
{
    QString key;
    // A key that cannot be read and an empty key end alike, as `configuration`, before any request
    // is sent.
    try {
        key = co_await m_keys.readApiKey();
    } catch (const std::exception &) {
        key.clear();
    }
    if (key.isEmpty())
        throw SefReadException(SefReadFailure::configuration);

    // A copy, so that setting the path and query leaves the shared endpoints as they were.
    QUrl url = m_http->endpoints().baseUrl(m_environment);
    QString base = url.path();
    // The API paths start with a slash, so the base must not end in one: "/sef/" becomes "/sef",
    // and a bare "/" becomes empty.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    QString encoded;
    for (const auto &[name, value] : query) {
        if (!encoded.isEmpty())
            encoded += QLatin1Char('&');
        // Only the value is encoded, so names must be plain query text. The colons of a time are
        // escaped: "T00:00:00" becomes "T00%3A00%3A00".
        encoded += name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    // The text is already encoded, and StrictMode takes it so instead of trying to repair it. A
    // null string leaves the URL without a "?".
    url.setQuery(encoded.isEmpty() ? QString() : encoded, QUrl::StrictMode);

    SefHttpRequest outgoing;
    outgoing.method = method;
    outgoing.url = url;
    outgoing.headers = {{QByteArrayLiteral("ApiKey"), key.toUtf8()},
                        {QByteArrayLiteral("Accept"),
                         isJsonPath(path) ? QByteArrayLiteral("application/json") : QByteArrayLiteral("*/*")}};
    // The changes answer is JSON too but has the larger cap; only the two id lists get idListCap.
    outgoing.maxBodyBytes = path == salesIdsPath || path == purchaseIdsPath ? idListCap : bodyCap;
    key.clear();

    std::optional<SefExchangeFailure::Kind> failed;
    SefHttpAnswer answer;
    // Handlers are tried in order: a SefReadException has to be caught before std::exception, or
    // it would be recorded as a network failure.
    try {
        answer = co_await m_http->send(std::move(outgoing));
    } catch (const SefExchangeFailure &failure) {
        failed = failure.failure();
    } catch (const SefReadException &) {
        throw;
    } catch (const std::exception &) {
        failed = SefExchangeFailure::network;
    }
    if (failed) {
        // There is no default case, so a compiler can warn when a new kind is left out. `network`
        // shares the throw after the switch.
        switch (*failed) {
        case SefExchangeFailure::timeout:
            throw SefReadException(SefReadFailure::timeout);
        case SefExchangeFailure::tooLarge:
            throw SefReadException(SefReadFailure::tooLarge);
        case SefExchangeFailure::network:
            break;
        }
        throw SefReadException(SefReadFailure::network);
    }

    const int status = answer.status;
    if (status == 401)
        throw SefReadException(SefReadFailure::unauthorized, status);
    if (status == 404)
        throw SefReadException(SefReadFailure::notFound, status);
    if (status == 403)
        throw SefReadException(SefReadFailure::forbidden, status);
    // The parsed delay travels inside the exception. SefReadRetry waits that long, and uses its
    // own growing delay when there is none.
    if (status == 429) {
        const std::optional<QByteArray> retryAfter = answer.header("retry-after");
        throw SefReadException(
            SefReadFailure::rateLimited, status, std::nullopt, std::nullopt,
            SefReadException::parseRetryAfter(
                retryAfter ? std::optional<QString>(QString::fromLatin1(*retryAfter)) : std::nullopt, m_clock->now()));
    }
    if (status >= 500)
        throw SefReadException(SefReadFailure::server, status);
    // Redirects end here, since the exchange returns them unfollowed: a 302 is `unexpected`. A 202
    // passes, which pdf() relies on.
    if (status < 200 || status > 299)
        throw SefReadException(SefReadFailure::unexpected, status);
    co_return answer;
}

QCoro::Task<SefHttpAnswer> SefDemoSalesReadClient::getById(QString path, qint64 id) const
{
    // Zero and negative ids are refused before the key is read.
    if (id <= 0)
        throw SefReadException(SefReadFailure::missingId);
    // Named first: this compiler cannot pass a braced list through a coroutine call.
    Query query{{QStringLiteral("invoiceId"), QString::number(id)}};
    co_return co_await request(std::move(path), QByteArrayLiteral("GET"), std::move(query));
}

QCoro::Task<QString> SefDemoSalesReadClient::status(qint64 salesInvoiceId,
                                                    std::optional<qint64> expectedInvoiceId) const
{
    // Going through statusDetails() keeps the invoice id check, though only the text is returned.
    const SefStatusDetails details = co_await statusDetails(salesInvoiceId, expectedInvoiceId);
    co_return details.status;
}

QCoro::Task<SefStatusDetails> SefDemoSalesReadClient::statusDetails(qint64 salesInvoiceId,
                                                                    std::optional<qint64> expectedInvoiceId) const
{
    const SefHttpAnswer answer = co_await getById(salesInvoicePath, salesInvoiceId);
    co_return sef_answers::readStatus(answer.body, salesInvoiceId, expectedInvoiceId);
}

QCoro::Task<QByteArray> SefDemoSalesReadClient::xml(qint64 salesInvoiceId) const
{
    // Not const, so that the body can be moved out instead of copied. Parsing only judges the
    // document; the received bytes are what is returned.
    SefHttpAnswer answer = co_await getById(salesXmlPath, salesInvoiceId);
    sef_answers::checkXml(answer.body, bodyCap);
    co_return std::move(answer.body);
}

QCoro::Task<QByteArray> SefDemoSalesReadClient::pdf(qint64 salesInvoiceId) const
{
    SefHttpAnswer answer = co_await getById(salesPdfPath, salesInvoiceId);
    const qint64 length = answer.body.size();
    // This has to come before the general status check, which would report a 202 as `unexpected`.
    // Both failures carry the content type and length, but not the body.
    if (answer.status == 202)
        throw SefReadException(SefReadFailure::pdfPreparing, 202, contentTypeOf(answer), length);
    // The marker must be at the very first byte; even a leading blank line fails.
    if (answer.status != 200 || !answer.body.startsWith("%PDF-"))
        throw SefReadException(SefReadFailure::unexpected, answer.status, contentTypeOf(answer), length);
    co_return std::move(answer.body);
}

QCoro::Task<QList<qint64>> SefDemoSalesReadClient::ids(QDate first, QDate last, QString status) const
{
    requireStatus(salesStatuses(), status);
    // The range runs from the start of the first day to the last fraction of the last, so equal
    // dates cover one whole day.
    Query query{{QStringLiteral("status"), status},
                {QStringLiteral("dateFrom"), dayText(first) + QStringLiteral("T00:00:00")},
                {QStringLiteral("dateTo"), dayText(last) + QStringLiteral("T23:59:59.9999999")}};
    const SefHttpAnswer answer = co_await request(salesIdsPath, QByteArrayLiteral("POST"), std::move(query));
    co_return sef_answers::readIdList(answer.body, u"salesinvoiceids");
}

QCoro::Task<QSet<qint64>> SefDemoSalesReadClient::changedIds(QDate day) const
{
    Query query{{QStringLiteral("date"), dayText(day) + QStringLiteral("T00:00:00")}};
    const SefHttpAnswer answer = co_await request(changesPath, QByteArrayLiteral("POST"), std::move(query));
    co_return sef_answers::readChangedIds(answer.body);
}

QCoro::Task<QList<qint64>> SefDemoSalesReadClient::verificationIds(QString status, bool purchaseSide) const
{
    // The side picks the status list, the path and the answer's key, and the three must agree.
    // "Draft" passes only for sales, "Seen" only for purchases.
    requireStatus(purchaseSide ? purchaseStatuses() : salesStatuses(), status);
    Query query{{QStringLiteral("status"), status}};
    const SefHttpAnswer answer =
        co_await request(purchaseSide ? purchaseIdsPath : salesIdsPath, QByteArrayLiteral("POST"), std::move(query));
    co_return sef_answers::readIdList(answer.body, purchaseSide ? u"purchaseinvoiceids" : u"salesinvoiceids");
}

QCoro::Task<QByteArray> SefDemoSalesReadClient::purchaseVerificationXml(qint64 purchaseInvoiceId) const
{
    SefHttpAnswer answer = co_await getById(purchaseXmlPath, purchaseInvoiceId);
    co_return std::move(answer.body);
}

QList<SefDiscoveryWindow> SefDemoSalesReadClient::discoveryWindows(QDate first, QDate last)
{
    // Validity is tested first because the comparisons mean nothing for an invalid date. Equal
    // dates pass and give one window of a single day.
    if (!first.isValid() || !last.isValid() || last < first || first.daysTo(last) > 3660)
        throw ArgumentError(QStringLiteral("period"), QStringLiteral("Period mora biti od 1 dana do 10 godina."));
    QList<SefDiscoveryWindow> windows;
    for (QDate start = first; start <= last;) {
        // Both ends count, so 27 days are added for a window of 28. 1 to 31 January gives 1 to 28
        // and 29 to 31; the next start, 1 February, lies past `last` and ends the loop.
        const QDate end = std::min(start.addDays(27), last);
        windows.append({start, end});
        start = end.addDays(1);
    }
    return windows;
}

} // namespace korvik::invoices
