/*
 * Runs the exchange-rate lookup against a local HTTPS server, so that each row can choose the
 * page, the status, a cut or a stall. The server answers with whatever m_answer holds: init()
 * resets it to the fixture page, the test may replace it, and only then is the lookup started and
 * waited for. service() builds a client for that server with a short time limit and a small size
 * cap. The server's record of requests shows what was sent, or that nothing was.
 */
#include "features/invoices/application/exchange_rate_service.h"
#include "loopback_https_server.h"
#include "task_wait.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using korvik::testsupport::LoopbackHttpsServer;
using korvik::testsupport::waitForTask;
using namespace korvik::invoices;
using namespace std::chrono_literals;

namespace {

// Short, because the stalled rows have to sit through it.
constexpr auto kTestTimeLimit = 400ms;
// Must stay above the size of the fixture page, or the rows that expect a quote would be refused
// too.
constexpr qint64 kTestSizeCap = 64 * 1024;

// The path comes from the environment, so the test does not depend on its working directory. A
// missing file ends the whole run through qFatal; an empty page would instead look like a refused
// lookup and let the failure rows pass.
QByteArray fixturePage()
{
    QFile file(qEnvironmentVariable("KORVIK_SOURCE_DIR") +
               QStringLiteral("/tests/fixtures/nbs-exchange-rate/index-by-date-synthetic.html"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture page missing");
    return file.readAll();
}

// The fixture page with its list formed on another day.
QByteArray pageFormedOn(const QString &date)
{
    QByteArray page = fixturePage();
    // The searched text has to match the fixture exactly. replace() leaves the page as it is when
    // nothing matches, and the row would then run with the list of 30 October.
    page.replace(QByteArray("FORMIRANA NA DAN 30.10.2026."),
                 QByteArray(QByteArray("FORMIRANA NA DAN ") + date.toUtf8()));
    return page;
}

using Answer = LoopbackHttpsServer::Answer;

Answer page(QByteArray body, int status = 200)
{
    Answer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

// Sends only the first `after` bytes of the body. With `close` the connection then ends; without
// it the connection stays open and the client is left waiting.
Answer cut(QByteArray body, qsizetype after, bool close)
{
    Answer answer = page(std::move(body));
    answer.cutAfter = after;
    answer.closeAfterCut = close;
    return answer;
}

Answer stalled()
{
    Answer answer;
    answer.stall = true;
    return answer;
}

} // namespace

Q_DECLARE_METATYPE(LoopbackHttpsServer::Answer)

class ExchangeRateServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackHttpsServer> m_server;
    // Read by the server's handler at the moment of a request, so it has to be set before the
    // lookup starts.
    Answer m_answer;

    // An empty base means the loopback server. Its certificates are handed over as trusted, since
    // the lookup insists on HTTPS and no public authority vouches for a local test server.
    NbsExchangeRateService service(QUrl base = {}) const
    {
        NbsExchangeRateEndpoint endpoint;
        endpoint.baseUrl = base.isEmpty() ? m_server->baseUrl() : base;
        endpoint.timeLimit = kTestTimeLimit;
        endpoint.maxAnswerBytes = kTestSizeCap;
        endpoint.trustedCertificates = m_server->certificates();
        return NbsExchangeRateService(std::move(endpoint));
    }

private slots:
    void initTestCase()
    {
        // One server serves all rows, and its list of requests keeps growing. The tests therefore
        // compare against a count taken beforehand, not against zero.
        m_server = std::make_unique<LoopbackHttpsServer>([this](const QByteArray &) { return m_answer; });
    }

    // Qt Test calls this before each data row, so an answer set by one row does not leak into the
    // next.
    void init() { m_answer = page(fixturePage()); }

    // Rates are whole millionths of a dinar for one unit of the currency: 117,5367 becomes
    // 117536700.
    void quotesTheMiddleRatePerUnit_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<QByteArray>("dateParameter");
        QTest::newRow("EUR on the list's day") << fixturePage() << QStringLiteral("EUR") << QDate(2026, 10, 30)
                                               << qint64(117536700) << QByteArray("30.10.2026.");
        // The list quotes 100 yen, so the result is divided: 66.6648 dinars per hundred is
        // 0.666648 per yen, or 666648. The lower-case code shows that case does not matter.
        QTest::newRow("JPY per 100 units") << fixturePage() << QStringLiteral("jpy") << QDate(2026, 10, 30)
                                           << qint64(666648) << QByteArray("30.10.2026.");
        QTest::newRow("Saturday answered with Friday's list")
            << fixturePage() << QStringLiteral("EUR") << QDate(2026, 10, 31) << qint64(117536700)
            << QByteArray("31.10.2026.");
        // Five days, 1 to 6 January, is the greatest age still accepted; the refusal table has the
        // row with six.
        QTest::newRow("list formed 5 days before")
            << pageFormedOn(QStringLiteral("01.01.2026.")) << QStringLiteral("HUF") << QDate(2026, 1, 6)
            << qint64(300512) << QByteArray("06.01.2026.");
    }

    void quotesTheMiddleRatePerUnit()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, currency);
        QFETCH(QDate, date);
        QFETCH(qint64, rate);
        QFETCH(QByteArray, dateParameter);
        m_answer.body = page;
        NbsExchangeRateService rates = service();
        const qsizetype before = m_server->requests().size();

        const ExchangeRateQuote quote = waitForTask(rates.officialMiddleRate(currency, date));

        // The quote carries the requested date, not the day the list was formed: Saturday's quote
        // says the 31st although the rate is Friday's.
        QCOMPARE(quote, (ExchangeRateQuote{date, rate, QStringLiteral("nbs_middle")}));
        // Exactly one request per lookup: no retry and no second query for an earlier day.
        QCOMPARE(m_server->requests().size(), before + 1);
        QCOMPARE(m_server->requests().last(), "/ExchangeRateWebApp/ExchangeRate/IndexByDate?Date=" + dateParameter +
                                                  "&ExchangeRateListTypeID=3&isSearchExecuted=true");
    }

    // Each row spoils one thing and leaves the rest valid, so the refusal can be put down to that
    // one cause.
    void refusesWithTheLookupFailureWithinTheTimeLimit_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QDate>("date");
        const QByteArray fixture = fixturePage();
        const QDate friday(2026, 10, 30);
        // A list from the 30th may not answer for the 29th; only an older list can stand in for a
        // missing day.
        QTest::newRow("list dated after the request") << page(fixture) << QStringLiteral("EUR") << QDate(2026, 10, 29);
        QTest::newRow("list 6 days before the request") << page(fixture) << QStringLiteral("EUR") << QDate(2026, 11, 5);
        // The answer is complete as HTTP, with status 200, so the refusal must come from the
        // unfinished table in the page.
        QTest::newRow("page cut before the table's end")
            << page(fixture.left(fixture.indexOf("<td>USD"))) << QStringLiteral("EUR") << friday;
        // Five characters into the number leaves "117,5", which would still parse as a plausible
        // but wrong rate. An interrupted answer must not be read at all.
        QTest::newRow("connection closed inside the rate")
            << cut(fixture, fixture.indexOf("117,5367") + 5, true) << QStringLiteral("EUR") << friday;
        // The valid page comes first and only blanks follow, so nothing but the size cap can
        // refuse it.
        QTest::newRow("huge page") << page(fixture + QByteArray(4 * kTestSizeCap, ' ')) << QStringLiteral("EUR")
                                   << friday;
        QTest::newRow("stalled server") << stalled() << QStringLiteral("EUR") << friday;
        // Headers and 200 bytes do arrive, so the time limit has to cover the body and not just
        // the wait for a first reply.
        QTest::newRow("stalled in the body") << cut(fixture, 200, false) << QStringLiteral("EUR") << friday;
        // The body is the good page; the status alone has to be enough to refuse it.
        QTest::newRow("server error") << page(fixture, 500) << QStringLiteral("EUR") << friday;
        QByteArray other = fixture;
        // The rates stay in the page and only the wording that names the list type changes, so a
        // rate from another kind of list is not taken for the middle rate.
        other.replace("ZA ZVANIČNI SREDNJI KURS DINARA", "ZA EFEKTIVNI STRANI NOVAC");
        QTest::newRow("another list type") << page(other) << QStringLiteral("EUR") << friday;
        QByteArray headless = fixture;
        headless.replace("KURSNA LISTA BR. 208", "KURSNA LISTA");
        QTest::newRow("no list heading") << page(headless) << QStringLiteral("EUR") << friday;
        QTest::newRow("currency not on the list") << page(fixture) << QStringLiteral("GBP") << friday;
    }

    void refusesWithTheLookupFailureWithinTheTimeLimit()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, currency);
        QFETCH(QDate, date);
        m_answer = answer;
        NbsExchangeRateService rates = service();
        QElapsedTimer clock;
        clock.start();

        try {
            waitForTask(rates.officialMiddleRate(currency, date));
            QFAIL("the lookup gave a quote");
        } catch (const ExchangeRateLookupException &error) {
            // The same message for each cause; it tells the user to enter the rate by hand.
            QCOMPARE(error.message(), QStringLiteral("Srednji kurs NBS nije dostupan. Unesite kurs ručno."));
        }
        // The time limit plus the slack of a loaded machine: far below the 10 s of the program.
        QVERIFY2(clock.elapsed() < std::chrono::milliseconds(kTestTimeLimit).count() + 4000,
                 qPrintable(QString::number(clock.elapsed())));
    }

    void makesNoRequestForDinarsOrBadInput_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<bool>("domestic");
        // The blanks and small letters show that the code is trimmed and folded to upper case
        // before it is recognised as the domestic currency.
        QTest::newRow("RSD") << QStringLiteral(" rsd ") << QUrl() << true;
        QTest::newRow("not a currency code") << QStringLiteral("EURO") << QUrl() << false;
        QTest::newRow("plain HTTP base") << QStringLiteral("EUR") << QUrl(QStringLiteral("http://127.0.0.1:9"))
                                         << false;
    }

    void makesNoRequestForDinarsOrBadInput()
    {
        QFETCH(QString, currency);
        QFETCH(QUrl, base);
        QFETCH(bool, domestic);
        NbsExchangeRateService rates = service(base);
        const qsizetype before = m_server->requests().size();
        const QDate date(2026, 10, 30);
        if (domestic) {
            // One dinar is worth one dinar: 1000000 on the same scale of millionths, marked with
            // its own source name instead of the bank's.
            QCOMPARE(waitForTask(rates.officialMiddleRate(currency, date)),
                     (ExchangeRateQuote{date, 1000000, QStringLiteral("domestic")}));
        } else {
            QVERIFY_THROWS_EXCEPTION(ExchangeRateLookupException,
                                     waitForTask(rates.officialMiddleRate(currency, date)));
        }
        // The count must not have moved: the dinar rate is known without asking, and bad input is
        // turned down before anything is sent.
        QCOMPARE(m_server->requests().size(), before);
    }
};

KORVIK_TEST_GUILESS_MAIN(ExchangeRateServiceTest)
#include "exchange_rate_service_test.moc"
