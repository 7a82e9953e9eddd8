// The SEF API key never lands in the clear: with distinctive keys that the stand-in echoes in
// every body it makes up, a check that passes, one whose key SEF refuses and reads that fail
// leave the keys' bytes in no file of the workspace (WAL included), the test's home with its
// diagnostics folder, the support package or any printed message.

#include "core/diagnostics/app_build_info.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/diagnostics/support_diagnostics.h"
#include "core/diagnostics/technical_data_collector.h"
#include "features/invoices/data/sef/sef_endpoints.h"
#include "features/invoices/data/sef/sef_read_retry.h"
#include "features/settings/presentation/agency_page.h"
#include "features/settings/presentation/sef_agency_section.h"
#include "sef_standin/sef_standin.h"
#include "settings_page_fixture.h"
#include "test_main.h"

#include <QBuffer>
#include <QDirIterator>
#include <QLoggingCategory>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

using korvik::settings::AgencyPage;
using korvik::settings::testing::SettingsPageFixture;
using korvik::testsupport::SefStandIn;

namespace {

// Both keys contain "SECRET-sef", so one extra needle finds a shortened or partly masked piece of
// either.
const QByteArray kKey = "Kx9-SECRET-sef-4471-ZZq";
const QByteArray kRefusedKey = "Rq2-SECRET-sef-8812-YYw";

// The list is a function-local static, so it exists from the first message on, whenever that
// comes.
QStringList &printed()
{
    static QStringList messages;
    return messages;
}

QtMessageHandler previousHandler = nullptr;

// Keeps a copy of the message and then passes it on to the handler that was there before, so the
// test's normal output stays complete.
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category may be null and is then recorded as an empty string. It is kept with the text
    // so that it is searched as well.
    printed().append(QString::fromLatin1(context.category ? context.category : "") + QLatin1String(": ") + message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// Joins the contents of all entries in the archive. Searching the zip itself would prove nothing,
// because compression hides a key from a plain byte search. Bytes that are no archive give an
// empty result, which the caller checks for. The parameter is a copy because QBuffer needs an
// array it can modify.
QByteArray unzipped(QByteArray bytes)
{
    QByteArray all;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return all;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        file.open(QIODevice::ReadOnly);
        all += file.readAll();
    }
    return all;
}

// Every file below the folders, with its path, where one of the needles occurs.
QStringList filesHolding(const QStringList &folders, const QList<QByteArray> &needles)
{
    QStringList found;
    for (const QString &folder : folders) {
        // Hidden and system files are asked for explicitly, since QDir leaves them out by default
        // and a key in one of them would go unnoticed.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            // A file is listed once for each needle it holds: one with the whole first key appears
            // twice, for the key and for "SECRET-sef". Callers only ask whether the list is empty
            // and print it.
            for (const QByteArray &needle : needles) {
                if (bytes.contains(needle))
                    found.append(file.fileName());
            }
        }
    }
    return found;
}

// The tax id is written exactly as given, so the caller decides on the RS prefix: "999999999" goes
// in without it and "RS100200300" with it.
QByteArray document(const char *taxId)
{
    return QByteArray("<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
                      "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
                      "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
                      "<cac:AccountingSupplierParty><cac:Party><cac:PartyTaxScheme><cbc:CompanyID>") +
           taxId + "</cbc:CompanyID></cac:PartyTaxScheme></cac:Party></cac:AccountingSupplierParty></Invoice>";
}

} // namespace

class SefKeySecrecyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Every category speaks, debug included: a key in any of them is found.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        // Installed before the fixture exists, so messages from building the database and the page
        // are recorded too.
        previousHandler = qInstallMessageHandler(recordMessage);
    }
    void noKeyInTheClear();
};

void SefKeySecrecyTest::noKeyInTheClear()
{
    SefStandIn standIn(kKey);
    // Set before the first request, so that each check reads answers that carry the key. Code that
    // logged or stored a whole body would then leave the key behind.
    standIn.echoKey = true;
    // One document of another agency under "Approved", then one of ours under "Sent".
    standIn.sales.insert(3, {30, QStringLiteral("Approved"), document("999999999")});
    standIn.sales.insert(4, {40, QStringLiteral("Sent"), document("RS100200300")});
    korvik::invoices::SefEndpoints endpoints;
    endpoints.demoBaseUrl = standIn.baseUrl();
    endpoints.productionBaseUrl = QUrl(QStringLiteral("https://127.0.0.1:9"));
    endpoints.tls = standIn.clientTls();
    endpoints.timeLimit = std::chrono::seconds(20);
    korvik::invoices::SefReadRetry instant([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    SettingsPageFixture f({korvik::app::sefEndpointsProvider.overrideWithValue(endpoints),
                           korvik::app::sefConnectionReadRetryProvider.overrideWithValue(instant)});
    f.addAgency();
    AgencyPage *page = f.show<AgencyPage>([] { return new AgencyPage; });
    QVERIFY(page);
    auto *section = page->sefSection();
    QTRY_VERIFY(section->isLoaded());
    auto *key = section->findChild<QLineEdit *>(QStringLiteral("sef-apiKey"));
    auto *save = section->findChild<QPushButton *>(QStringLiteral("sef-saveKey"));
    auto *verify = section->findChild<QPushButton *>(QStringLiteral("agencySefVerifyButton"));
    // Saves a key, runs the check and waits for its notice. The notice is closed after the save
    // and again at the end, so that a text left over from one step is not taken for the result of
    // the next.
    const auto check = [&](const QByteArray &apiKey, const QString &notice) {
        key->setText(QString::fromLatin1(apiKey));
        save->click();
        QTRY_VERIFY(!section->isBusy() && section->configuration()->hasUsableApiKey);
        f.closeNotice();
        verify->click();
        QTRY_COMPARE(f.notice(), notice);
        QTRY_VERIFY(!section->isBusy());
        f.closeNotice();
    };

    // The first document names another PIB: refused, the echoing answers read on the way.
    check(kKey,
          QStringLiteral("SEF API ključ ne pripada PIB-u aktivne agencije. Proverite ključ i izabrano okruženje."));
    // Without document 3 nothing is left under "Approved", so the check has to find document 4
    // under "Sent" to confirm the agency.
    standIn.sales.remove(3);
    check(kKey, QStringLiteral("DEMO SEF je uspešno povezan."));
    check(kRefusedKey, QStringLiteral("SEF API ključ nije ispravan za izabrano okruženje."));
    QVERIFY(standIn.log().size() >= 6);

    korvik::diagnostics::TechnicalDataCollector::Sources sources;
    sources.buildInfo = []() -> QCoro::Task<korvik::diagnostics::AppBuildInfo> {
        co_return korvik::diagnostics::AppBuildInfo::fromPackage(QStringLiteral("1.0.0"), QStringLiteral("1"));
    };
    // The support object calls the collector through a reference, so the collector is declared
    // first and must outlive it.
    const korvik::diagnostics::TechnicalDataCollector collector(sources);
    // The navigation entries come from the application's real shared log, so what this run
    // recorded ends up in the package. The save function only reports a cancelled dialog, since
    // the test takes the bytes straight from createPackage().
    const korvik::diagnostics::SupportDiagnostics support(
        [&collector] { return collector.collect(); },
        [] { return korvik::diagnostics::NavigationDiagnostics::instance().sanitizedEntries(); },
        [](QByteArray, QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    const QByteArray package = unzipped(korvik::testsupport::waitForTask(support.createPackage()));
    QVERIFY(!package.isEmpty());

    const QList<QByteArray> needles{kKey, kRefusedKey, QByteArray("SECRET-sef")};
    // The second folder is the parent of the home folder, so files written beside the home are
    // searched as well.
    const QStringList folders{f.dir.path(), QDir(QDir::homePath() + QStringLiteral("/..")).absolutePath()};
    // A control for the search itself: SQLite keeps the schema as readable text, so the database
    // must be found by "CREATE TABLE". Otherwise an empty result for the keys could just mean that
    // the wrong folders were searched.
    QVERIFY(!filesHolding(folders, {"CREATE TABLE"}).isEmpty());
    const QStringList holding = filesHolding(folders, needles);
    QVERIFY2(holding.isEmpty(), qPrintable(holding.join(QLatin1Char(' '))));
    const QString messages = printed().join(QLatin1Char('\n'));
    // The same kind of control for the messages: the request path must have been recorded, which
    // shows that the handler was listening while the checks ran.
    QVERIFY(messages.contains(QLatin1String("/api/publicApi/sales-invoice/ids")));
    for (const QByteArray &needle : needles) {
        QVERIFY(!package.contains(needle));
        QVERIFY(!messages.contains(QString::fromLatin1(needle)));
    }
}

KORVIK_TEST_MAIN(SefKeySecrecyTest)
#include "sef_key_secrecy_test.moc"
