// "Proveri vezu" on the agency page against the SEF stand-in: the outcome's notice and the
// verified state, the section while the check runs, and a screenshot of the section after a
// success (build/<preset>/screenshots/agency-sef-verified.png).

#include "design_test_support.h"
#include "features/invoices/data/sef/sef_endpoints.h"
#include "features/invoices/data/sef/sef_http_exchange.h"
#include "features/invoices/data/sef/sef_read_retry.h"
#include "features/settings/presentation/agency_page.h"
#include "features/settings/presentation/sef_agency_section.h"
#include "sef_standin/sef_standin.h"
#include "settings_page_fixture.h"
#include "test_main.h"

#include <QCheckBox>
#include <QDir>

using korvik::settings::AgencyPage;
using korvik::settings::SefAgencySection;
using korvik::settings::testing::SettingsPageFixture;
using korvik::testsupport::SefStandIn;

namespace {

const QByteArray kKey = "agency-sef-key-51c2";

// Callers pass the bare digits, because the RS prefix is joined on here: "100200300" becomes
// RS100200300, which the check must accept for the agency whose tax_id is 100200300, while "999"
// becomes RS999 and must be refused.
QByteArray supplierDocument(const char *taxId)
{
    return QByteArray("<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
                      "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
                      "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
                      "<cac:AccountingSupplierParty><cac:Party><cac:PartyTaxScheme><cbc:CompanyID>RS") +
           taxId + "</cbc:CompanyID></cac:PartyTaxScheme></cac:Party></cac:AccountingSupplierParty></Invoice>";
}

// The page's SEF configuration over the stand-in, its reads paced by a wait of no time.
std::vector<korvik::app::providers::Override> overSefStandIn(const SefStandIn &standIn)
{
    korvik::invoices::SefEndpoints endpoints;
    endpoints.demoBaseUrl = standIn.baseUrl();
    endpoints.productionBaseUrl = QUrl(QStringLiteral("https://127.0.0.1:9"));
    endpoints.tls = standIn.clientTls();
    endpoints.timeLimit = std::chrono::seconds(20);
    // The wait finishes as soon as it is called, so repeated reads follow each other without
    // slowing the test down.
    korvik::invoices::SefReadRetry instant([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    return {korvik::app::sefEndpointsProvider.overrideWithValue(endpoints),
            korvik::app::sefConnectionReadRetryProvider.overrideWithValue(instant)};
}

} // namespace

class SefConnectionCheckTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Font and theme are set before the first page is built, so that the widgets and the
        // screenshot do not depend on the fonts and theme of the machine.
        korvik::design::testing::useBundledFont();
        korvik::design::testing::applySampleTheme(false);
    }
    void showsTheOutcomeOfTheCheck_data();
    void showsTheOutcomeOfTheCheck();
    void waitsWithTheWholeSectionWhileItRuns();
    void isOffWithoutAKey();

private:
    // Gives a page whose SEF section has finished loading, or null when the window, the loading or
    // the saving of the key does not come through in time. Callers must test the result before
    // they use it.
    AgencyPage *open(SettingsPageFixture &f, bool storeKey)
    {
        // The agency has to be in the database before the page is built, since the page loads it
        // from there.
        f.addAgency();
        AgencyPage *page = f.show<AgencyPage>([] { return new AgencyPage; });
        if (!page || !QTest::qWaitFor([page] { return page->sefSection()->isLoaded(); }))
            return nullptr;
        // The key goes in through the page's own field and button, so the check later reads what a
        // real save left behind.
        if (storeKey) {
            page->findChild<QLineEdit *>(QStringLiteral("sef-apiKey"))->setText(QString::fromLatin1(kKey));
            page->findChild<QPushButton *>(QStringLiteral("sef-saveKey"))->click();
            // Both conditions are needed: not being busy is also true before the save has begun,
            // and a usable key alone could be seen while the section is still finishing.
            if (!QTest::qWaitFor([page] {
                    return !page->sefSection()->isBusy() && page->sefSection()->configuration()->hasUsableApiKey;
                }))
                return nullptr;
            // Closes a notice left by the save, so that the next text read through f.notice()
            // belongs to the check.
            f.closeNotice();
        }
        return page;
    }
};

void SefConnectionCheckTest::showsTheOutcomeOfTheCheck_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("verified");
    QTest::newRow("success") << "success"
                             << "DEMO SEF je uspešno povezan." << true;
    QTest::newRow("a key SEF refuses") << "401"
                                       << "SEF API ključ nije ispravan za izabrano okruženje." << false;
    QTest::newRow("SEF not reachable") << "stopped"
                                       << "SEF trenutno nije dostupan. Pokušajte kasnije." << false;
    QTest::newRow("another agency's document")
        << "mismatch"
        << "SEF API ključ ne pripada PIB-u aktivne agencije. Proverite ključ i izabrano okruženje." << false;
    QTest::newRow("a failure of neither kind")
        << "broken"
        << "SEF pristup nije dostupan. Proverite internet vezu i pokušajte ponovo." << false;
}

void SefConnectionCheckTest::showsTheOutcomeOfTheCheck()
{
    QFETCH(QString, scenario);
    QFETCH(QString, notice);
    QFETCH(bool, verified);
    SefStandIn standIn(scenario == "401" ? QByteArray("a-key-sef-does-not-know") : kKey);
    standIn.sales.insert(
        4, {40, QStringLiteral("Approved"), supplierDocument(scenario == "mismatch" ? "999" : "100200300")});
    auto overrides = overSefStandIn(standIn);
    // The factory throws before there is a client to send with, so the failure is neither a
    // refused key nor an unreachable server and must end in the general notice.
    if (scenario == "broken") {
        overrides.push_back(korvik::app::sefReadHttpClientFactoryProvider.overrideWithValue(
            []() -> std::shared_ptr<korvik::invoices::SefHttpExchange> { throw std::runtime_error("no client"); }));
    }
    if (scenario == "stopped")
        standIn.stop();
    SettingsPageFixture f(std::move(overrides));
    // With "stopped" the server is already down here, and open() must still succeed: saving a key
    // may not depend on SEF being reachable.
    AgencyPage *page = open(f, true);
    QVERIFY(page);
    SefAgencySection *section = page->sefSection();
    auto *verify = section->findChild<QPushButton *>(QStringLiteral("agencySefVerifyButton"));
    QVERIFY(verify->isEnabled());

    verify->click();
    QTRY_COMPARE(f.notice(), notice);
    // The notice and the end of the work are waited for separately, as the notice may appear while
    // the section is still busy.
    QTRY_VERIFY(!section->isBusy());
    QCOMPARE(section->configuration()->verified, verified);
    QCOMPARE(section->findChild<QLabel *>(QStringLiteral("sef-verified"))->text(),
             verified ? QStringLiteral("Veza i PIB potvrđeni") : QStringLiteral("Veza nije proverena"));
    QVERIFY(!section->findChild<QLabel *>(QStringLiteral("agencySefVerifyProgress"))->isVisible());
    // The test never touches the enabled box, so this expects a passed check to switch SEF on by
    // itself and a failed one to leave it off.
    QCOMPARE(section->configuration()->enabled, verified);
    // The button has to come back after a failure too, so that the user can try again.
    QVERIFY(verify->isEnabled());

    if (scenario == "success") {
        f.closeNotice();
        korvik::design::testing::settle(f.navigator.get());
        const QString path = QDir(korvik::design::testing::screenshotFolder()).filePath("agency-sef-verified.png");
        QVERIFY(section->grab().save(path));
    }
}

void SefConnectionCheckTest::waitsWithTheWholeSectionWhileItRuns()
{
    SefStandIn standIn(kKey);
    standIn.sales.insert(4, {40, QStringLiteral("Approved"), supplierDocument("100200300")});
    // The held answer keeps the check open for as long as the test needs to look at it. Its body
    // names document 4, the one inserted above, so the check can go on to success once released.
    SefStandIn::Answer held;
    held.body = R"({"SalesInvoiceIds":[4]})";
    held.hold = true;
    standIn.script("/api/publicApi/sales-invoice/ids", held);
    SettingsPageFixture f(overSefStandIn(standIn));
    AgencyPage *page = open(f, true);
    QVERIFY(page);
    SefAgencySection *section = page->sefSection();
    auto *verify = section->findChild<QPushButton *>(QStringLiteral("agencySefVerifyButton"));
    auto *progress = section->findChild<QLabel *>(QStringLiteral("agencySefVerifyProgress"));

    verify->click();
    // The logged request shows that the check has reached the server and is now stuck on the held
    // answer, so the states below can be compared without a race.
    QTRY_COMPARE(standIn.log().size(), 1);
    QVERIFY(section->isVerifying());
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->text(), QStringLiteral("Provera veze u toku..."));
    // The key field and its buttons are locked along with the verify button, so the key cannot be
    // changed or deleted under a running check.
    for (const char *name : {"agencySefVerifyButton", "sef-saveKey", "sef-deleteKey", "sef-apiKey"})
        QVERIFY2(!section->findChild<QWidget *>(QLatin1String(name))->isEnabled(), name);
    QVERIFY(!section->findChild<QCheckBox *>(QStringLiteral("sef-enabled"))->isEnabled());
    // A second click while it runs starts nothing.
    QMetaObject::invokeMethod(verify, "click");

    standIn.releaseAnswers();
    QTRY_COMPARE(f.notice(), QStringLiteral("DEMO SEF je uspešno povezan."));
    QTRY_VERIFY(!section->isBusy());
    QVERIFY(!progress->isVisible());
    // Counted only after the check has ended, so a request started by the second click would have
    // shown up as 2.
    QCOMPARE(standIn.count("/api/publicApi/sales-invoice/ids"), 1);
}

void SefConnectionCheckTest::isOffWithoutAKey()
{
    SefStandIn standIn(kKey);
    SettingsPageFixture f(overSefStandIn(standIn));
    AgencyPage *page = open(f, false);
    QVERIFY(page);
    QVERIFY(!page->sefSection()->findChild<QPushButton *>(QStringLiteral("agencySefVerifyButton"))->isEnabled());
    QVERIFY(standIn.log().isEmpty());
}

KORVIK_TEST_MAIN(SefConnectionCheckTest)
#include "sef_connection_check_test.moc"
