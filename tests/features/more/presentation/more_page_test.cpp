/*
 * Checks the hub page that leads to nine further pages: its texts, its card grid, the routes it
 * opens and its sign-out. The text test reads static data only; the others show a real page
 * through a settings fixture and drive it by cards, navigator or button. Layout, navigation and
 * sign-out by the button finish in the event loop, so those results are polled, and later checks
 * rely on that wait having passed.
 */
#include "../../settings/presentation/settings_page_fixture.h"
#include "app/design/design_card.h"
#include "app/design/design_grid.h"
#include "app/design/design_unavailable_page.h"
#include "app/design/lumeno_page_scaffold.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/forms/draft_exit_requests.h"
#include "fake_account_backend.h"
#include "features/account/application/account_access.h"
#include "features/more/presentation/more_page.h"
#include "features/settings/presentation/agency_page.h"
#include "test_main.h"

using namespace korvik;
using more::MorePage;
using settings::testing::SettingsPageFixture;

namespace {

// Stands in for an editor with unsaved work. It takes pointers so that the test can change the
// answer between two requests and read how often it was asked; both variables must outlive the
// task.
QCoro::Task<bool> answer(bool *leave, int *asked)
{
    ++*asked;
    co_return *leave;
}

} // namespace

class MorePageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nineEntriesInTheirOrder();
    // Qt Test calls the slot ending in _data first and then runs the slot of the same name once
    // for each row.
    void cardsStandInOneColumnOrThree_data();
    void cardsStandInOneColumnOrThree();
    void entriesOpenTheirPagesOnTheHubsStack();
    void signOutAsksTheEditorsFirst();
};

void MorePageTest::nineEntriesInTheirOrder()
{
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("Firma"), QStringLiteral("Podaci firme i bankovni računi")},
        {QStringLiteral("Fakture i numeracija"), QStringLiteral("Logo, fontovi, raspored i podrazumevane vrednosti")},
        {QStringLiteral("SEF"), QStringLiteral("Povezivanje, status i pregled dokumenata")},
        {QStringLiteral("Porezi"), QStringLiteral("Rešenja, obaveze i rokovi")},
        {QStringLiteral("Backup i sinhronizacija"), QStringLiteral("Rezervna kopija i sinhronizacija")},
        {QStringLiteral("Pozadinski rad i obaveštenja"), QStringLiteral("Sistem, email i podsetnici")},
        {QStringLiteral("Izgled aplikacije"), QStringLiteral("Tema i boje Trevalo - Korvik radnog prostora")},
        {QStringLiteral("Podrška"), QStringLiteral("Povratne informacije i dijagnostika")},
        {QStringLiteral("O aplikaciji"), QStringLiteral("Trevalo - Korvik")},
    };
    // A size mismatch ends the test here, so the loop cannot index past the shorter list.
    QCOMPARE(MorePage::entries().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(MorePage::entries().at(i).title, expected.at(i).first);
        QCOMPARE(MorePage::entries().at(i).subtitle, expected.at(i).second);
    }
    QCOMPARE(MorePage::emailNote(),
             QStringLiteral("Pošalji emailom priprema PDF i otvara podrazumevani email program. Ako program ne "
                            "podržava prilog, Trevalo - Korvik prikazuje lokaciju pripremljenog PDF-a za ručno "
                            "prilaganje."));
}

void MorePageTest::cardsStandInOneColumnOrThree_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("narrow window") << 420 << 1;
    QTest::newRow("wide window") << 1280 << 3;
}

void MorePageTest::cardsStandInOneColumnOrThree()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    SettingsPageFixture f;
    MorePage *hub = f.show<MorePage>([] { return new MorePage; }, width, 900);
    QVERIFY(hub);
    // Waits for the layout to reach its column count; positions read before that could belong to
    // another arrangement.
    QTRY_COMPARE(hub->grid()->columnCount(), columns);
    const QList<design::DesignCard *> &cards = hub->cards();
    QCOMPARE(cards.size(), 9);
    // With three columns, card 4 has card 3 as the start of its row and as its left neighbour, and
    // card 1 above it. With one column i % 1 is 0, so each card starts its own row and only the
    // vertical check applies.
    for (int i = 0; i < cards.size(); ++i) {
        QCOMPARE(cards[i]->objectName(), QStringLiteral("moreEntry-") + MorePage::entries().at(i).title);
        // Mapped to the grid, so that positions compare in one coordinate system whatever widgets
        // lie between.
        const QPoint at = cards[i]->mapTo(hub->grid(), QPoint(0, 0));
        const QPoint rowStart = cards[i - i % columns]->mapTo(hub->grid(), QPoint(0, 0));
        // Same row as the first card of its row, left to right; each row below the one before.
        QCOMPARE(at.y(), rowStart.y());
        if (i % columns != 0)
            QVERIFY(at.x() > cards[i - 1]->mapTo(hub->grid(), QPoint(0, 0)).x());
        // A gap between rows is allowed, an overlap is not: the top edge must be at or below the
        // bottom edge of the card above.
        if (i >= columns)
            QVERIFY(at.y() >= cards[i - columns]->mapTo(hub->grid(), QPoint(0, 0)).y() + cards[i - columns]->height());
    }
}

void MorePageTest::entriesOpenTheirPagesOnTheHubsStack()
{
    SettingsPageFixture f;
    f.addAgency();
    MorePage *hub = f.show<MorePage>([] { return new MorePage; });
    QVERIFY(hub);
    // Cards follow the order of the entries, so 0 is "Firma" and 3, used below, is "Porezi".
    hub->cards().at(0)->tap();
    QTRY_VERIFY(f.navigator->findChild<settings::AgencyPage *>());
    // Two routes are the hub and the page on top of it, which shows that the hub was not replaced.
    QCOMPARE(f.navigator->routes().size(), 2);
    f.navigator->pop();
    QTRY_COMPARE(f.navigator->routes().size(), 1);

    // Pages that come later say so under their title, with a way back to the hub.
    hub->cards().at(3)->tap();
    design::DesignUnavailablePage *taxes = nullptr;
    // The assignment sits inside the macro so that each retry searches again; the pointer is set
    // once the page exists.
    QTRY_VERIFY((taxes = f.navigator->findChild<design::DesignUnavailablePage *>()));
    QCOMPARE(taxes->title(), QStringLiteral("Porezi"));
    QTRY_VERIFY(taxes->scaffold()->canGoBack());
    QVERIFY(f.navigator->maybePop());
    QTRY_COMPARE(f.navigator->routes().size(), 1);
}

void MorePageTest::signOutAsksTheEditorsFirst()
{
    auto backend = std::make_shared<testsupport::FakeAccountBackend>();
    backend->user = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    auto access = std::make_shared<account::AccountAccess>(backend, testsupport::memoryAccountStore(),
                                                           diagnostics::NavigationDiagnostics::instance(),
                                                           account::AccountAccess::ForgetUser());
    access->start();
    // The override has to be in place before the fixture is built, since it is handed over in the
    // constructor.
    std::vector<app::providers::Override> overrides;
    overrides.push_back(account::accountAccessProvider.overrideWithValue(access));
    SettingsPageFixture f(std::move(overrides));
    MorePage *hub = f.show<MorePage>([] { return new MorePage; });
    QVERIFY(hub);

    bool leave = false;
    int asked = 0;
    // The request captures locals by reference, so it is removed at the end, before they go out of
    // scope.
    const auto handle = forms::DraftExitRequests::add([&leave, &asked] { return answer(&leave, &asked); });
    // A refused sign-out changes no state that could be polled, so the task itself is awaited to
    // its end before the state is checked.
    testsupport::waitForTask(hub->signOut());
    QCOMPARE(asked, 1);
    QCOMPARE(access->state(), account::AccountAccessState::online);

    leave = true;
    // The button gives no task to wait for, so this time the state change is polled. The count of
    // 2 shows that the editor was asked again and its earlier refusal not reused.
    f.navigator->findChild<QPushButton *>(QStringLiteral("moreSignOut"))->click();
    QTRY_COMPARE(access->state(), account::AccountAccessState::authRequired);
    QCOMPARE(asked, 2);
    forms::DraftExitRequests::remove(handle);
}

// The moc output is included after this because the Q_OBJECT class is defined in a source file and
// not in a header.
KORVIK_TEST_MAIN(MorePageTest)
#include "more_page_test.moc"
