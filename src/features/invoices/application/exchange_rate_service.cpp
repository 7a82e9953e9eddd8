/*
 * Looks up a middle rate by downloading the bank's page for a day and reading the currency's row
 * from it. officialMiddleRate() checks the input, answers RSD itself, and otherwise awaits
 * fetchPage() and hands the text to readNbsRateList(). The parsed list must pass each check in
 * turn before its rate is used. A failed check in either coroutine ends in refuse(), which logs
 * the reason and throws.
 */
#include "features/invoices/application/exchange_rate_service.h"

#include "features/invoices/domain/nbs_rate_list.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>

namespace korvik::invoices {

namespace {

// Statuses and lengths only: the page itself says nothing about the user, but it is large.
Q_LOGGING_CATEGORY(lc, "korvik.invoices.exchange_rate", QtInfoMsg)

struct ReplyDeleter
{
    // The coroutine may resume from within the reply's own finished signal, where deleting it
    // directly is not allowed; deleteLater() leaves that to the event loop.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// The reason goes to the log only, while the user sees one text for every cause. As this never
// returns, code after a check can rely on what was checked.
[[noreturn]] void refuse(const char *reason)
{
    qCInfo(lc) << "middle rate lookup refused:" << reason;
    throw ExchangeRateLookupException(ExchangeRateLookupException::lookupFailureText());
}

bool isCurrencyCode(const QString &code)
{
    // Plain ASCII capitals only, so the caller upper-cases first: "EUR" passes, "EU" and "978" do
    // not.
    return code.size() == 3 && std::all_of(code.begin(), code.end(),
                                           [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); });
}

} // namespace

QString ExchangeRateLookupException::kind() const
{
    return QStringLiteral("ExchangeRateLookupException");
}

QString ExchangeRateLookupException::lookupFailureText()
{
    return QStringLiteral("Srednji kurs NBS nije dostupan. Unesite kurs ručno.");
}

ExchangeRateService::~ExchangeRateService() = default;

NbsExchangeRateService::NbsExchangeRateService(NbsExchangeRateEndpoint endpoint)
    : m_endpoint(std::move(endpoint)), m_ssl(QSslConfiguration::defaultConfiguration()),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    // m_ssl is a copy of the default configuration, so the added certificates apply to this
    // service's requests and not to the whole process.
    if (!m_endpoint.trustedCertificates.isEmpty())
        m_ssl.addCaCertificates(m_endpoint.trustedCertificates);
}

NbsExchangeRateService::~NbsExchangeRateService() = default;

// Both parameters are taken by value, so the coroutine keeps its own copies while it is suspended.
QCoro::Task<ExchangeRateQuote> NbsExchangeRateService::officialMiddleRate(QString currency, QDate date)
{
    const QString code = currency.trimmed().toUpper();
    if (code == QLatin1String("RSD"))
        co_return ExchangeRateQuote{date, 1000000, QStringLiteral("domestic")};
    if (!isCurrencyCode(code) || !date.isValid())
        refuse("not a currency code or date");

    const QByteArray page = co_await fetchPage(date);
    const NbsRateList list = readNbsRateList(QString::fromUtf8(page));
    // Must come before the date comparison below, which dereferences formedOn.
    if (!list.number || !list.formedOn)
        refuse("no list heading");
    if (!list.middleRateList)
        refuse("not the middle-rate list");
    // The list of a weekend or holiday is the one of the business day before it; a list of a
    // later day, or one older than that, is another day's rate.
    if (*list.formedOn > date || list.formedOn->daysTo(date) > maxListAgeDays)
        refuse("list of another date");
    // Checked before the row lookup, so a truncated page is refused even when the wanted row had
    // already arrived.
    if (!list.tableComplete)
        refuse("rate table cut off");
    const std::optional<qint64> rate = list.ratePerUnitScaled(code);
    if (!rate)
        refuse("no usable row for the currency");
    co_return ExchangeRateQuote{date, *rate, QStringLiteral("nbs_middle")};
}

QCoro::Task<QByteArray> NbsExchangeRateService::fetchPage(QDate date)
{
    QUrl url = m_endpoint.baseUrl;
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        refuse("the base address is not HTTPS");
    // Trailing slashes go so that the appended path does not start with two: "/nbs/" becomes
    // "/nbs", and "/" becomes empty.
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + QStringLiteral("/ExchangeRateWebApp/ExchangeRate/IndexByDate"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("Date"), date.toString(QStringLiteral("dd.MM.yyyy.")));
    query.addQueryItem(QStringLiteral("ExchangeRateListTypeID"), QStringLiteral("3"));
    query.addQueryItem(QStringLiteral("isSearchExecuted"), QStringLiteral("true"));
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setSslConfiguration(m_ssl);
    request.setRawHeader("Accept", "text/html");
    // Never to plain HTTP, whatever the server says.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Owns the reply on every way out, including when refuse() throws.
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_network->get(request));
    QNetworkReply *pending = reply.get();

    // The operation's own clock and size cap, not only the transfer's: a server that stalls,
    // or trickles an endless page, is cut off either way.
    bool timedOut = false;
    bool tooLarge = false;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    // The reply is the context object, so the connection ends with it. Aborting finishes the
    // reply, which is what wakes the co_await below.
    QObject::connect(&limit, &QTimer::timeout, pending, [&timedOut, pending] {
        // Set before abort(), which can emit finished at once and resume the coroutine that reads
        // this flag.
        timedOut = true;
        pending->abort();
    });
    const qint64 cap = m_endpoint.maxAnswerBytes;
    QObject::connect(pending, &QNetworkReply::downloadProgress, pending,
                     [&tooLarge, pending, cap](qint64 received, qint64 total) {
                         // The total is -1 while the length is unknown, and then only the received
                         // count can trip the cap; a declared length over the cap stops the
                         // transfer early.
                         if (received > cap || total > cap) {
                             tooLarge = true;
                             pending->abort();
                         }
                     });
    limit.start(m_endpoint.timeLimit);
    co_await pending;
    limit.stop();

    // Both flags are read before the reply's error, because abort() leaves an error too and the
    // real cause would be logged as a failed delivery.
    if (timedOut)
        refuse("no answer within the time limit");
    if (tooLarge)
        refuse("answer over the size cap");
    // A reply without an HTTP status, such as a failed connection, gives 0 here and is refused.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        qCInfo(lc) << "exchange-rate page status" << status << "error" << reply->error();
        refuse("the page was not delivered");
    }
    const QByteArray page = reply->readAll();
    // Progress counts may differ from the number of bytes readAll() returns, so the cap is applied
    // again to the actual data.
    if (page.size() > cap)
        refuse("answer over the size cap");
    qCDebug(lc) << "exchange-rate page" << page.size() << "bytes";
    co_return page;
}

} // namespace korvik::invoices
