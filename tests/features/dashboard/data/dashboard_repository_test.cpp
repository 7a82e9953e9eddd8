/*
 * Checks the turnover figures DashboardRepository computes, against a real workspace database and
 * a clock the test controls. A case builds an Engine, writes documents and turnover-book entries
 * through it, then asks for a summary, a projection, client lines or a watched stream and compares
 * exact amounts and days. Much of the arithmetic rests on a rolling window of one year that ends
 * on a given local day and starts the day after the same date a year before. Cases share no data,
 * since each builds its own Engine. In the watching cases the event loop has to run before the
 * delivered values can be read.
 */
#include "account_workspace_fixture.h"
#include "core/database/app_database.h"
#include "core/errors/errors.h"
#include "core/platform/clock.h"
#include "document_rows.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "task_wait.h"
#include "test_main.h"

#include <QCoreApplication>

using korvik::DateTime;
using korvik::dashboard::ClientTurnover;
using korvik::dashboard::ClientTurnoverPeriod;
using korvik::dashboard::DashboardRepository;
using korvik::dashboard::DashboardSummary;
using korvik::dashboard::TurnoverProjection;
using korvik::database::AppDatabase;
using korvik::database::Session;
using korvik::testing::DocumentRows;
using korvik::testing::DocumentSpec;
using korvik::testing::write;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::waitForFuture;

namespace {

// Expected rolling limit in minor units, both for the company row written with default arguments
// and for a workspace without any company row.
constexpr qint64 kRollingLimit = 800'000'000;

// Local midnight at the start of the day. Cases where the hour matters call DateTime::local with
// hour and minute instead.
DateTime day(int year, int month, int dayOfMonth)
{
    return DateTime::local(year, month, dayOfMonth);
}

// One workspace with the company row and whatever turnover a case writes.
struct Engine
{
    // The order of these members matters: they are initialised top to bottom, so the workspace has
    // to exist before it hands out the database, and the repository needs both database and clock.
    // They are destroyed in reverse, the repository first.
    AccountWorkspaceFixture workspace;
    std::shared_ptr<AppDatabase> db = workspace.database();
    std::shared_ptr<korvik::platform::FakeClock> clock = std::make_shared<korvik::platform::FakeClock>(day(2025, 6, 1));
    DashboardRepository repository{db, clock};

    // Pass false to start without a company row, for cases that check the default limits or write
    // a row of their own.
    explicit Engine(bool withCompany = true)
    {
        if (withCompany) {
            auto company = [](Session &s) { DocumentRows(s).company(); };
            write(*db, company);
        }
    }

    // An issued invoice with its turnover-book entry.
    qint64 turnover(DocumentSpec spec)
    {
        // The spec is captured by value, so the work owns its data. The id of the written document
        // comes back through write and serves later as a client line key, a payment target or the
        // invoice to exclude.
        auto work = [spec](Session &s) { return DocumentRows(s).turnover(spec); };
        return write(*db, work);
    }
    // Writes the document alone, without a turnover-book entry. Use it for drafts, pro-formas and
    // advances that should appear in counts, reservations or years but add nothing to turnover.
    qint64 document(DocumentSpec spec)
    {
        auto work = [spec](Session &s) { return DocumentRows(s).document(spec); };
        return write(*db, work);
    }
    // Blocks until the result is there. A failure inside the repository comes out of this call as
    // an exception, which the case with two company rows relies on.
    DashboardSummary summary(int year, DateTime reference)
    {
        return waitForFuture(repository.getSummary(year, reference));
    }
    // The amount is handed over twice, so a case cannot set those two arguments apart; only the
    // rolling amount can differ. Left out, it equals the amount; an explicit 0 stands for a
    // document with no share in the rolling limit.
    TurnoverProjection project(qint64 amount, DateTime date, std::optional<qint64> excluding = std::nullopt,
                               std::optional<qint64> rollingAmount = std::nullopt)
    {
        return waitForFuture(
            repository.projectInvoiceTurnover(amount, excluding, amount, rollingAmount.value_or(amount), date));
    }
};

// Waits until every request made so far has run and its deliveries have arrived.
void settle(AppDatabase &db)
{
    // The empty request finishes behind the ones queued before it, and processing events then
    // hands over the results already posted. Without both steps a check of the number of delivered
    // values could still see the old one.
    auto nothing = [](Session &) {};
    waitForFuture(db.run(nothing));
    QCoreApplication::processEvents();
}

// One row of the reservation table: the dates and flags of a draft pro-forma, the year viewed, and
// the two reserved sums expected. Rows fill it by position, so reordering or inserting members
// silently changes what they mean.
struct ReservedCase
{
    DateTime issued;
    std::optional<DateTime> validUntil;
    bool annual = true;
    bool rolling = true;
    int year = 2025;
    qint64 reservedAnnualMinor = 0;
    qint64 reservedRollingMinor = 0;
};

} // namespace

// QTest keeps table columns as QVariant, which needs the type known to the meta-type system. The
// macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(ReservedCase)

class DashboardRepositoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstBreachAndNextReleaseOfTheWorkedCase();
    void turnoverOfTwentyNinthFebruaryLeavesOnFirstMarch();
    void onlyIssuedInvoicesWithLiveEntriesCount();
    void windowBoundsHoldAcrossClockChanges();
    void yearViewedAndYearToDateAreApart();
    void activeDocumentsAndWhatIsOutstanding();
    // QTest calls a slot ending in _data first and then runs the slot of the same name once for
    // each row it added. The two names have to stay in step.
    void draftProformasReserveTurnover_data();
    void draftProformasReserveTurnover();
    void limitsComeFromTheOneCompanyRow();
    void projectionOfAnEditedInvoiceLeavesItsEntryOut();
    void projectionFindsBreachesOfLaterWindowsHoldingTheDay();
    void projectionReachesTheLastWindowHoldingTheDay_data();
    void projectionReachesTheLastWindowHoldingTheDay();
    void projectionWithoutRollingAmountNeverBreaches();
    void limitReachedExactlyIsNoBreach();
    void clientTurnoverGroupsByClientInThePeriod();
    void watchedSummaryFollowsAllocationsAndPayments();
    void availableYearsAreLocalYears();
};

// The window ending 05.01.2025 starts on 06.01.2024 and holds both entries: 500 + 400 million =
// 900 million, over the limit of 800 million. By 20.01.2025 the window starts on 21.01.2024, so
// the older entry is gone and 400 million remain. The breach is still reported, because it is
// looked up among past days and not just in the current window.
void DashboardRepositoryTest::firstBreachAndNextReleaseOfTheWorkedCase()
{
    Engine engine;
    engine.turnover({.issued = day(2024, 1, 10), .totalMinor = 500'000'000});
    engine.turnover({.issued = day(2025, 1, 5), .totalMinor = 400'000'000});

    // The time of day must not shift the window: 15:45 gives the same bounds as midnight would.
    const DashboardSummary summary = engine.summary(2025, DateTime::local(2025, 1, 20, 15, 45));
    QCOMPARE(summary.firstRollingBreachDate, QDate(2025, 1, 5));
    QCOMPARE(summary.firstRollingBreachMinor, qint64(900'000'000));
    QCOMPARE(summary.rollingTurnoverMinor, qint64(400'000'000));
    QCOMPARE(summary.rollingStart, QDate(2024, 1, 21));
    QCOMPARE(summary.rollingEnd, QDate(2025, 1, 20));
    // The entry of 05.01.2025 is the oldest one left in the window, and it drops out exactly one
    // year after its date.
    QCOMPARE(summary.nextReleaseDate, QDate(2026, 1, 5));
    // The window ending 05.01.2026 starts on 06.01.2025.
    QCOMPARE(summary.headroomAtNextReleaseMinor, kRollingLimit);
    QCOMPARE(summary.rollingAvailableMinor(), qint64(400'000'000));
    QCOMPARE(summary.annualTurnoverMinor, qint64(400'000'000));
    QCOMPARE(summary.annualYearToDateMinor, qint64(400'000'000));
    QCOMPARE(summary.annualLimitMinor, qint64(600'000'000));
    QCOMPARE(summary.rollingLimitMinor, kRollingLimit);

    // Before the breach day the breach has not happened yet.
    const DashboardSummary earlier = engine.summary(2025, day(2025, 1, 4));
    QCOMPARE(earlier.firstRollingBreachDate, std::nullopt);
    QCOMPARE(earlier.firstRollingBreachMinor, std::nullopt);
    // On 04.01.2025 the window still holds the 500 million of 10.01.2024, which leave on
    // 10.01.2025. The headroom is that of the window ending on the release day, so it already
    // counts the 400 million dated 05.01.2025, although they lie after the reference date: 800 -
    // 400 = 400 million.
    QCOMPARE(earlier.nextReleaseDate, QDate(2025, 1, 10));
    QCOMPARE(earlier.headroomAtNextReleaseMinor, kRollingLimit - 400'000'000);
}

// The window ending 28.02.2025 starts on 29.02.2024 and still holds the leap day. The one ending
// 01.03.2025 starts on 02.03.2024, so the 1000 leave on that day and the 2000 of 10 March stay.
// Taking 28 February as the release day would free the amount a day early.
void DashboardRepositoryTest::turnoverOfTwentyNinthFebruaryLeavesOnFirstMarch()
{
    Engine engine;
    engine.turnover({.issued = day(2024, 2, 29), .totalMinor = 1000});
    engine.turnover({.issued = day(2024, 3, 10), .totalMinor = 2000});
    const DashboardSummary summary = engine.summary(2024, day(2024, 12, 1));
    QCOMPARE(summary.nextReleaseDate, QDate(2025, 3, 1));
    QCOMPARE(summary.headroomAtNextReleaseMinor, kRollingLimit - 2000);
    QCOMPARE(summary.rollingTurnoverMinor, qint64(3000));
    QCOMPARE(engine.summary(2025, day(2025, 2, 28)).rollingTurnoverMinor, qint64(3000));
    QCOMPARE(engine.summary(2025, day(2025, 3, 1)).rollingTurnoverMinor, qint64(2000));
}

void DashboardRepositoryTest::onlyIssuedInvoicesWithLiveEntriesCount()
{
    Engine engine;
    // Each amount is a different power of ten, so the digits of a sum show which entries were
    // counted. The annual sum 100000011 is 1 + 10 + 100000000: sent, paid, and the one kept out of
    // the rolling limit.
    engine.turnover({.status = QStringLiteral("sent"), .issued = day(2025, 2, 1), .totalMinor = 1});
    engine.turnover({.status = QStringLiteral("paid"), .issued = day(2025, 2, 1), .totalMinor = 10});
    engine.turnover({.status = QStringLiteral("cancelled"), .issued = day(2025, 2, 1), .totalMinor = 100});
    engine.turnover({.status = QStringLiteral("draft"), .issued = day(2025, 2, 1), .totalMinor = 1000});
    engine.turnover({.kind = QStringLiteral("advance"),
                     .status = QStringLiteral("paid"),
                     .issued = day(2025, 2, 1),
                     .totalMinor = 10000});
    engine.turnover({.kind = QStringLiteral("proforma"),
                     .status = QStringLiteral("sent"),
                     .issued = day(2025, 2, 1),
                     .totalMinor = 100000});
    // This document would count by its kind and status; only its voided entry keeps the 1000000
    // out of both sums.
    auto voided = [](Session &s) {
        DocumentRows rows(s);
        rows.kpoEntry(rows.document({.issued = day(2025, 2, 1), .totalMinor = 1000000}), 1000000, true);
    };
    write(*engine.db, voided);
    // The two flags work independently: this entry counts in the rolling sum alone, the next one
    // in the annual sum alone.
    engine.turnover({.issued = day(2025, 2, 1), .totalMinor = 10000000, .annual = false});
    engine.turnover({.issued = day(2025, 2, 1), .totalMinor = 100000000, .rolling = false});

    const DashboardSummary summary = engine.summary(2025, day(2025, 6, 1));
    QCOMPARE(summary.annualTurnoverMinor, qint64(100000011));
    QCOMPARE(summary.rollingTurnoverMinor, qint64(10000011));
    // The turnover-book amount counts, not the document total: a foreign invoice's is in RSD.
    Engine foreign;
    foreign.turnover(
        {.issued = day(2025, 2, 1), .totalMinor = 1000, .rsdMinor = 117000, .currency = QStringLiteral("EUR")});
    QCOMPARE(foreign.summary(2025, day(2025, 6, 1)).annualTurnoverMinor, qint64(117000));
}

// Window bounds have to be found by calendar date. Counting in steps of 24 hours would land an
// hour off after a clock change and put an entry at local midnight on the wrong side.
void DashboardRepositoryTest::windowBoundsHoldAcrossClockChanges()
{
    // Clocks went forward on 31.03.2024 and 30.03.2025, back on 26.10.2025 (Europe/Belgrade).
    Engine engine;
    engine.turnover({.issued = day(2024, 3, 31), .totalMinor = 1});   // the day before the window starts
    engine.turnover({.issued = day(2024, 4, 1), .totalMinor = 10});   // the window's first day
    engine.turnover({.issued = day(2025, 3, 31), .totalMinor = 100}); // the day after its end
    const DashboardSummary spring = engine.summary(2025, day(2025, 3, 30));
    QCOMPARE(spring.rollingStart, QDate(2024, 3, 31));
    QCOMPARE(spring.rollingTurnoverMinor, qint64(11));
    // One day later the window has moved by one day at both ends: the 1 of 31.03.2024 leaves and
    // the 100 of 31.03.2025 enters, so 11 becomes 110.
    const DashboardSummary nextDay = engine.summary(2025, DateTime::local(2025, 3, 31, 23, 59));
    QCOMPARE(nextDay.rollingStart, QDate(2024, 4, 1));
    QCOMPARE(nextDay.rollingTurnoverMinor, qint64(110));

    engine.turnover({.issued = day(2025, 10, 27), .totalMinor = 1000});
    // 26.10.2025 lasts 25 hours, so 23:30 is more than 24 hours after its midnight. The entry
    // still belongs to that day, and the window ending on it holds 100 + 10000. The 1000 of the
    // next midnight come in only with the following window.
    engine.turnover({.issued = DateTime::local(2025, 10, 26, 23, 30), .totalMinor = 10000});
    QCOMPARE(engine.summary(2025, day(2025, 10, 26)).rollingTurnoverMinor, qint64(10100));
    QCOMPARE(engine.summary(2025, day(2025, 10, 27)).rollingTurnoverMinor, qint64(11100));
}

void DashboardRepositoryTest::yearViewedAndYearToDateAreApart()
{
    Engine engine;
    engine.turnover({.issued = day(2024, 7, 1), .totalMinor = 7000});
    engine.turnover({.issued = day(2025, 1, 1), .totalMinor = 300});
    engine.turnover({.issued = day(2025, 12, 31), .totalMinor = 20});
    engine.turnover({.issued = day(2026, 1, 1), .totalMinor = 1});
    // The year viewed and the reference date are set apart on purpose: 2024 is viewed while the
    // reference date lies in 2025.
    const DashboardSummary summary = engine.summary(2024, day(2025, 12, 31));
    QCOMPARE(summary.annualTurnoverMinor, qint64(7000));
    // Year to date follows the year of the reference date, not the one viewed: 300 + 20. The 1 of
    // 01.01.2026 belongs to the next year.
    QCOMPARE(summary.annualYearToDateMinor, qint64(320));
    // What is left of the annual limit is also taken from the year to date; the 7000 of the viewed
    // year play no part.
    QCOMPARE(summary.annualAvailableMinor(), qint64(600'000'000 - 320));
    // Turnover recorded for days after the reference date is part of its year.
    QCOMPARE(engine.summary(2025, day(2025, 6, 1)).annualTurnoverMinor, qint64(320));
    QCOMPARE(engine.summary(2025, day(2025, 6, 1)).annualYearToDateMinor, qint64(300));
}

void DashboardRepositoryTest::activeDocumentsAndWhatIsOutstanding()
{
    Engine engine;
    const qint64 partlyPaid = engine.turnover({.issued = day(2025, 2, 1), .totalMinor = 10000});
    engine.turnover({.status = QStringLiteral("paid"), .issued = day(2025, 2, 2), .totalMinor = 5000});
    engine.document({.kind = QStringLiteral("advance"),
                     .status = QStringLiteral("paid"),
                     .issued = day(2025, 2, 3),
                     .totalMinor = 3000});
    engine.document({.kind = QStringLiteral("proforma"),
                     .status = QStringLiteral("draft"),
                     .issued = day(2025, 2, 4),
                     .totalMinor = 900});
    engine.document({.status = QStringLiteral("draft"), .issued = day(2025, 2, 5), .totalMinor = 800});
    // Unpaid, but dated on the last day of the year before, so it must not appear in the
    // outstanding sum of 2025.
    engine.turnover({.issued = day(2024, 12, 31), .totalMinor = 700});
    auto pay = [partlyPaid](Session &s) { DocumentRows(s).payment(partlyPaid, 4000, day(2025, 3, 1)); };
    write(*engine.db, pay);

    const DashboardSummary summary = engine.summary(2025, day(2025, 6, 1));
    // Five documents are dated in 2025 and two of them are drafts, which leaves 3.
    QCOMPARE(summary.invoiceCount, 3);
    // Only the partly paid invoice leaves something open: 10000 - 4000 = 6000. The paid one adds
    // nothing even though no payment row was written for it.
    QCOMPARE(summary.outstandingMinor, qint64(6000));
}

void DashboardRepositoryTest::draftProformasReserveTurnover_data()
{
    // Reference date 20.06.2025: the rolling window is 21.06.2024 - 20.06.2025.
    QTest::addColumn<ReservedCase>("spec");
    // Validity includes its last day: a draft valid until the reference date still reserves, while
    // one that ended the day before does not.
    QTest::newRow("valid until the reference date")
        << ReservedCase{day(2025, 5, 1), day(2025, 6, 20), true, true, 2025, 500, 500};
    QTest::newRow("valid until the day before")
        << ReservedCase{day(2025, 5, 1), day(2025, 6, 19), true, true, 2025, 0, 0};
    // Validity is compared by day: an hour on the reference date itself gives the same result as
    // its midnight.
    QTest::newRow("valid until later the same day")
        << ReservedCase{day(2025, 5, 1), DateTime::local(2025, 6, 20, 8, 0), true, true, 2025, 500, 500};
    QTest::newRow("without a validity date") << ReservedCase{day(2025, 5, 1), std::nullopt, true, true, 2025, 500, 500};
    // The annual reservation looks at the whole year viewed, so a date after the reference date
    // counts there. The rolling window ends on the reference date and leaves it out.
    QTest::newRow("dated after the reference date")
        << ReservedCase{day(2025, 9, 1), std::nullopt, true, true, 2025, 500, 0};
    // 20.06.2024 is one day before the window. The annual reservation depends on the year viewed,
    // so the same draft gives 500 for 2024 and 0 for 2025 in the next row.
    QTest::newRow("before the window, its year viewed")
        << ReservedCase{day(2024, 6, 20), std::nullopt, true, true, 2024, 500, 0};
    QTest::newRow("before the window, another year viewed")
        << ReservedCase{day(2024, 6, 20), std::nullopt, true, true, 2025, 0, 0};
    // The mirror case: 21.06.2024 lies inside the rolling window but not in the year viewed.
    QTest::newRow("the window's first day, the year before")
        << ReservedCase{day(2024, 6, 21), std::nullopt, true, true, 2025, 0, 500};
    QTest::newRow("not for the annual limit") << ReservedCase{day(2025, 5, 1), std::nullopt, false, true, 2025, 0, 500};
    QTest::newRow("not for the rolling limit")
        << ReservedCase{day(2025, 5, 1), std::nullopt, true, false, 2025, 500, 0};
}

void DashboardRepositoryTest::draftProformasReserveTurnover()
{
    QFETCH(ReservedCase, spec);
    Engine engine;
    // Designated initialisers have to follow the order in which the members are declared, so a new
    // field goes in at its place in the type and not just at the end.
    engine.document({.kind = QStringLiteral("proforma"),
                     .status = QStringLiteral("draft"),
                     .issued = spec.issued,
                     .totalMinor = 500,
                     .annual = spec.annual,
                     .rolling = spec.rolling,
                     .validUntil = spec.validUntil});
    // Pro-formas past draft reserve nothing.
    engine.document({.kind = QStringLiteral("proforma"),
                     .status = QStringLiteral("invoiced"),
                     .issued = spec.issued,
                     .totalMinor = 40});
    // The amounts 500, 40 and 30 differ so that a wrongly counted document shows in the sum, as
    // 540 or 530.
    engine.document({.kind = QStringLiteral("proforma"),
                     .status = QStringLiteral("cancelled"),
                     .issued = spec.issued,
                     .totalMinor = 30});
    const DashboardSummary summary = engine.summary(spec.year, day(2025, 6, 20));
    QCOMPARE(summary.reservedAnnualMinor, spec.reservedAnnualMinor);
    QCOMPARE(summary.reservedRollingMinor, spec.reservedRollingMinor);
    // Reservations are kept apart from turnover: a draft has no turnover-book entry and leaves
    // this sum at zero.
    QCOMPARE(summary.annualTurnoverMinor, qint64(0));
}

void DashboardRepositoryTest::limitsComeFromTheOneCompanyRow()
{
    Engine bare(false);
    const DashboardSummary defaults = bare.summary(2025, day(2025, 6, 1));
    QCOMPARE(defaults.annualLimitMinor, qint64(600'000'000));
    QCOMPARE(defaults.rollingLimitMinor, kRollingLimit);

    Engine own(false);
    auto limits = [](Session &s) { DocumentRows(s).company(123, 456); };
    write(*own.db, limits);
    QCOMPARE(own.summary(2025, day(2025, 6, 1)).annualLimitMinor, qint64(123));
    // The projection has to read the same company row as the summary; the annual limit is checked
    // through one and the rolling limit through the other.
    QCOMPARE(own.project(1, day(2025, 6, 1)).rollingLimitMinor, qint64(456));

    // With two company rows it is unclear whose limits hold, so the summary has to fail with a
    // StateError instead of picking one. QFAIL is reached only if the call returns normally.
    auto second = [](Session &s) { DocumentRows(s).company(); };
    write(*own.db, second);
    try {
        own.summary(2025, day(2025, 6, 1));
        QFAIL("two company rows were accepted");
    } catch (const korvik::StateError &error) {
        QCOMPARE(error.message(), QStringLiteral("Identitet agencije nije jednoznačan."));
    }
}

void DashboardRepositoryTest::projectionOfAnEditedInvoiceLeavesItsEntryOut()
{
    Engine engine;
    engine.turnover({.issued = day(2025, 3, 1), .totalMinor = 200'000'000});
    const qint64 edited = engine.turnover({.issued = day(2025, 4, 1), .totalMinor = 300'000'000});

    // Excluding the edited invoice removes its stored 300 million before the new 350 million are
    // added: 200 + 350 = 550 million, below the annual 600 and the rolling 800.
    const TurnoverProjection again = engine.project(350'000'000, day(2025, 4, 1), edited);
    QCOMPARE(again.turnoverDate, QDate(2025, 4, 1));
    QCOMPARE(again.annualTurnoverMinor, qint64(200'000'000));
    QCOMPARE(again.rollingTurnoverMinor, qint64(200'000'000));
    QCOMPARE(again.projectedAnnualTurnoverMinor(), qint64(550'000'000));
    QVERIFY(!again.exceedsAnyLimit());

    // Counted twice, the same document would exceed both limits.
    const TurnoverProjection twice = engine.project(350'000'000, day(2025, 4, 1));
    QCOMPARE(twice.annualTurnoverMinor, qint64(500'000'000));
    QVERIFY(twice.exceedsAnnualLimit());
    QCOMPARE(twice.rollingBreachDate, QDate(2025, 4, 1));
    QCOMPARE(twice.rollingBreachTurnoverMinor, qint64(850'000'000));
    QCOMPARE(twice.rollingExcessMinor(), qint64(50'000'000));
}

void DashboardRepositoryTest::projectionFindsBreachesOfLaterWindowsHoldingTheDay()
{
    Engine engine;
    // Over the limit on its own, in a window that ends a year before the document's day.
    engine.turnover({.issued = day(2024, 6, 10), .totalMinor = 900'000'000});
    engine.turnover({.issued = day(2025, 6, 20), .totalMinor = 300'000'000});
    // The window of 15.06.2025 (16.06.2024 - 15.06.2025) holds only the document; the one of
    // 20.06.2025 holds the document and that day's turnover, and goes over.
    const TurnoverProjection later = engine.project(600'000'000, day(2025, 6, 15));
    // This figure covers the window ending on the document's own day and leaves the document
    // itself out, hence 0 although a later window breaks the limit.
    QCOMPARE(later.rollingTurnoverMinor, qint64(0));
    QCOMPARE(later.rollingBreachDate, QDate(2025, 6, 20));
    QCOMPARE(later.rollingBreachTurnoverMinor, qint64(900'000'000));
    // The decision figure is the turnover of the breaching window when there is one. Without a
    // breach, as for the small document below, it is the document's own window with its amount
    // added: 0 + 100.
    QCOMPARE(later.rollingDecisionTurnoverMinor(), qint64(900'000'000));

    // A small document breaks no window that holds its day; the old window over the limit does
    // not hold it.
    const TurnoverProjection small = engine.project(100, day(2025, 6, 15));
    QCOMPARE(small.rollingBreachDate, std::nullopt);
    QVERIFY(!small.exceedsRollingLimit());
    QCOMPARE(small.rollingDecisionTurnoverMinor(), qint64(100));
}

void DashboardRepositoryTest::projectionReachesTheLastWindowHoldingTheDay_data()
{
    QTest::addColumn<DateTime>("documentDay");
    QTest::addColumn<DateTime>("otherDay");
    QTest::addColumn<std::optional<QDate>>("breach");
    QTest::addColumn<qint64>("annualMinor");
    QTest::newRow("a year less a day later")
        << day(2025, 6, 15) << day(2026, 6, 14) << std::optional<QDate>(QDate(2026, 6, 14)) << qint64(0);
    QTest::newRow("a year later") << day(2025, 6, 15) << day(2026, 6, 15) << std::optional<QDate>() << qint64(0);
    QTest::newRow("29 February, the 28th a year later")
        << day(2024, 2, 29) << day(2025, 2, 28) << std::optional<QDate>(QDate(2025, 2, 28)) << qint64(0);
    QTest::newRow("29 February, 1 March a year later")
        << day(2024, 2, 29) << day(2025, 3, 1) << std::optional<QDate>() << qint64(0);
    QTest::newRow("the window's first day")
        << day(2025, 6, 15) << day(2024, 6, 16) << std::optional<QDate>(QDate(2025, 6, 15)) << qint64(0);
    QTest::newRow("the day before the window")
        << day(2025, 6, 15) << day(2024, 6, 15) << std::optional<QDate>() << qint64(0);
    // The one row where both days share a calendar year, so the other entry shows up in the annual
    // turnover although it is dated after the document. The window ending 31.12.2025 starts on
    // 01.01.2025 and holds both.
    QTest::newRow("the year's last day, after the window")
        << day(2025, 1, 10) << day(2025, 12, 31) << std::optional<QDate>(QDate(2025, 12, 31)) << qint64(300'000'000);
}

void DashboardRepositoryTest::projectionReachesTheLastWindowHoldingTheDay()
{
    QFETCH(DateTime, documentDay);
    QFETCH(DateTime, otherDay);
    QFETCH(std::optional<QDate>, breach);
    QFETCH(qint64, annualMinor);
    Engine engine;
    // Neither alone is over the rolling limit; together, in one window, they are.
    engine.turnover({.issued = otherDay, .totalMinor = 300'000'000});
    const TurnoverProjection projection = engine.project(600'000'000, documentDay);
    QCOMPARE(projection.rollingBreachDate, breach);
    QCOMPARE(projection.annualTurnoverMinor, annualMinor);
}

void DashboardRepositoryTest::projectionWithoutRollingAmountNeverBreaches()
{
    Engine engine;
    engine.turnover({.issued = day(2025, 5, 1), .totalMinor = 900'000'000});
    // A document that adds nothing to the rolling sum cannot cause a breach, so none is reported
    // even though the window already stands at 900 million.
    const TurnoverProjection projection = engine.project(100, day(2025, 6, 1), std::nullopt, 0);
    QCOMPARE(projection.rollingTurnoverMinor, qint64(900'000'000));
    QCOMPARE(projection.rollingBreachDate, std::nullopt);
    QVERIFY(!projection.exceedsRollingLimit());
    QCOMPARE(projection.rollingAmountMinor, qint64(0));
    // The year is already over the annual limit without the document.
    QVERIFY(projection.exceedsAnnualLimit());
    // The same document with a rolling share of 100 does exceed the limit, which shows that the 0
    // above made the difference.
    QVERIFY(engine.project(100, day(2025, 6, 1)).exceedsRollingLimit());
}

void DashboardRepositoryTest::limitReachedExactlyIsNoBreach()
{
    Engine engine;
    // A breach means going over the limit. This leaves room for exactly 100: a document of 100
    // reaches 800 million and passes, one of 101 goes over by 1.
    engine.turnover({.issued = day(2025, 1, 10), .totalMinor = kRollingLimit - 100});
    QVERIFY(!engine.project(100, day(2025, 2, 1)).exceedsRollingLimit());
    const TurnoverProjection over = engine.project(101, day(2025, 2, 1));
    QCOMPARE(over.rollingBreachDate, QDate(2025, 2, 1));
    QCOMPARE(over.rollingBreachTurnoverMinor, kRollingLimit + 1);

    // The same boundary for the summary, with stored entries: the 100 bring the window to the
    // limit exactly, and only the 1 of 05.02.2025 makes that day the first breach.
    engine.turnover({.issued = day(2025, 2, 1), .totalMinor = 100});
    QCOMPARE(engine.summary(2025, day(2025, 3, 1)).firstRollingBreachDate, std::nullopt);
    engine.turnover({.issued = day(2025, 2, 5), .totalMinor = 1});
    const DashboardSummary summary = engine.summary(2025, day(2025, 3, 1));
    QCOMPARE(summary.firstRollingBreachDate, QDate(2025, 2, 5));
    QCOMPARE(summary.firstRollingBreachMinor, kRollingLimit + 1);
    // Turnover dated after the reference date breaks no window yet.
    QCOMPARE(engine.summary(2025, day(2025, 2, 4)).firstRollingBreachDate, std::nullopt);
}

void DashboardRepositoryTest::clientTurnoverGroupsByClientInThePeriod()
{
    Engine engine;
    QList<qint64> clients;
    auto addClients = [](Session &s) {
        DocumentRows rows(s);
        QList<qint64> ids;
        // Twelve clients are needed to get an id of two digits, so that order by text and order by
        // number differ.
        for (int i = 1; i <= 12; ++i)
            ids.append(rows.client(QStringLiteral("Klijent %1").arg(i)));
        return ids;
    };
    clients = write(*engine.db, addClients);
    const qint64 three = clients.at(2);
    const qint64 twelve = clients.at(11);
    // The expected keys below contain these ids as literals, so the case first makes sure that the
    // clients were numbered from 1.
    QCOMPARE(three, qint64(3));
    QCOMPARE(twelve, qint64(12));

    // The window ending 10.05.2025 starts on 11.05.2024, so this entry is on its first day and the
    // next one a day too early. Client 3 comes to 1000 + 500 = 1500, level with client 12.
    const qint64 firstDay = engine.turnover({.issued = day(2024, 5, 11), .totalMinor = 1000, .clientId = three});
    engine.turnover({.issued = day(2024, 5, 10), .totalMinor = 99999, .clientId = three}); // before the window
    const qint64 newest = engine.turnover({.issued = day(2025, 5, 10), .totalMinor = 500, .clientId = three});
    // The limit flags have no say here: an invoice kept out of both limits still counts towards
    // its client's turnover.
    engine.turnover(
        {.issued = day(2025, 1, 1), .totalMinor = 1500, .clientId = twelve, .annual = false, .rolling = false});
    // Invoices without a client id are not merged, even when no name is known: each forms its own
    // line, keyed by the invoice.
    const qint64 walkIn = engine.turnover(
        {.issued = day(2025, 2, 1), .totalMinor = 1000, .clientName = QStringLiteral("Kupac sa ulice")});
    const qint64 unnamed = engine.turnover({.issued = day(2025, 2, 2), .totalMinor = 1000});
    engine.turnover(
        {.status = QStringLiteral("cancelled"), .issued = day(2025, 2, 3), .totalMinor = 7, .clientId = twelve});

    const QList<ClientTurnover> lines =
        waitForFuture(engine.repository.getClientTurnover(ClientTurnoverPeriod::last12Months, day(2025, 5, 10)));
    QStringList keys;
    for (const ClientTurnover &line : lines)
        keys.append(line.key());
    // Equal amounts by key as text: client 12 before client 3.
    QCOMPARE(keys, (QStringList{QStringLiteral("client:12"), QStringLiteral("client:3"),
                                ClientTurnover::invoiceKey(walkIn), ClientTurnover::invoiceKey(unnamed)}));
    QCOMPARE(lines.at(0).clientName(), QStringLiteral("Klijent 12"));
    QCOMPARE(lines.at(1).invoices().size(), 2);
    // Within a line the invoices run from newest to oldest, which is the reverse of the order they
    // were written in here.
    QCOMPARE(lines.at(1).invoices().at(0).invoice.invoice.id, newest);
    QCOMPARE(lines.at(1).invoices().at(1).invoice.invoice.id, firstDay);
    QCOMPARE(lines.at(2).clientName(), QStringLiteral("Kupac sa ulice"));
    QCOMPARE(lines.at(3).clientName(), QStringLiteral("Nepoznat klijent"));
    // The period total covers all lines: 1500 + 1500 + 1000 + 1000 = 5000, and 1500 of that is 30
    // percent. The cancelled 7 are not in it.
    QCOMPARE(lines.at(0).periodTotalMinor(), qint64(5000));
    QCOMPARE(lines.at(0).percentage(), 30.0);

    const QList<ClientTurnover> lastYear =
        waitForFuture(engine.repository.getClientTurnover(ClientTurnoverPeriod::previousYear, day(2025, 5, 10)));
    QCOMPARE(lastYear.size(), 1);
    // The previous year is the calendar year 2024, so both entries from May count: 1000 + 99999.
    // The twelve months before the current window would have held only the 99999.
    QCOMPARE(lastYear.first().amountMinor(), qint64(100999));
}

void DashboardRepositoryTest::watchedSummaryFollowsAllocationsAndPayments()
{
    Engine engine;
    const qint64 invoice = engine.turnover({.issued = day(2025, 3, 1), .totalMinor = 10000});
    const qint64 advance = engine.document({.kind = QStringLiteral("advance"),
                                            .status = QStringLiteral("paid"),
                                            .issued = day(2025, 2, 1),
                                            .totalMinor = 3000});
    QObject context;
    // The callback writes into this list by reference, so the list is declared before the
    // subscription and outlives it when the locals are destroyed in reverse order.
    QList<DashboardSummary> values;
    auto subscription = engine.repository.watchSummary(&context, 2025, day(2025, 6, 1),
                                                       [&values](DashboardSummary s) { values.append(s); });
    // The first value arrives through the event loop and not during the call, so the check has to
    // keep trying while events are processed.
    QTRY_COMPARE(values.size(), 1);
    QCOMPARE(values.last().outstandingMinor, qint64(10000));

    // Nothing in the invoice row itself is changed here: a new allocation alone has to bring a new
    // value, with 10000 - 3000 = 7000 outstanding. The payment further down does the same and
    // leaves 5000.
    auto allocate = [invoice, advance](Session &s) { DocumentRows(s).allocation(invoice, advance, 3000); };
    write(*engine.db, allocate);
    settle(*engine.db);
    // An exact count: one write has to bring one new value, neither none nor several.
    QCOMPARE(values.size(), 2);
    QCOMPARE(values.last().outstandingMinor, qint64(7000));

    auto pay = [invoice](Session &s) { DocumentRows(s).payment(invoice, 2000, day(2025, 4, 1)); };
    write(*engine.db, pay);
    settle(*engine.db);
    QCOMPARE(values.size(), 3);
    QCOMPARE(values.last().outstandingMinor, qint64(5000));
    QCOMPARE(values.last().rollingEnd, QDate(2025, 6, 1)); // the reference date holds

    // Without a reference date each computation takes the clock's day.
    QList<DashboardSummary> moving;
    auto follows = engine.repository.watchSummary(&context, 2025, std::nullopt,
                                                  [&moving](DashboardSummary s) { moving.append(s); });
    QTRY_COMPARE(moving.size(), 1);
    QCOMPARE(moving.last().rollingEnd, QDate(2025, 6, 1));
    // Five minutes into the next local day. The write that follows makes the watched summary
    // compute again, and that computation has to end its window on the new day.
    engine.clock->set(DateTime::local(2025, 6, 2, 0, 5));
    write(*engine.db, pay);
    settle(*engine.db);
    QCOMPARE(moving.last().rollingEnd, QDate(2025, 6, 2));
}

void DashboardRepositoryTest::availableYearsAreLocalYears()
{
    Engine engine;
    QObject context;
    QList<QList<int>> values;
    auto subscription =
        engine.repository.watchAvailableYears(&context, [&values](QList<int> years) { values.append(years); });
    QTRY_COMPARE(values.size(), 1);
    // With no documents stored, the list still holds the year the fake clock is set to.
    QCOMPARE(values.last(), QList<int>{2025});

    // Local midnight of 1 January is 23:00 of 31 December in UTC; the document is of its own year.
    engine.document({.status = QStringLiteral("draft"), .issued = day(2023, 1, 1)});
    // The other edge of a year: late evening on 31 December still counts for 2021. Both documents
    // are drafts, so a year is listed without anything having been issued in it.
    engine.document({.kind = QStringLiteral("proforma"),
                     .status = QStringLiteral("draft"),
                     .issued = DateTime::local(2021, 12, 31, 23, 30)});
    settle(*engine.db);
    // The years run from newest to oldest, and the clock's year stays although no document is
    // dated in it. Only the last value is checked, so the number of deliveries for the two writes
    // does not matter.
    QCOMPARE(values.last(), (QList<int>{2025, 2023, 2021}));
}

// The test class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included
// below it; without that include the class has no meta-object code and does not link.
KORVIK_TEST_GUILESS_MAIN(DashboardRepositoryTest)
#include "dashboard_repository_test.moc"
