/*
 * Checks KpoRepository against a real workspace database: how a year's book is ordered, numbered
 * and summed, which years are listed, and when a watch delivers again. Most tests write documents,
 * open a watch that appends each delivered value to a Collected list, and then poll that list,
 * since deliveries come through the event loop. Changes are made with direct SQL, so what follows
 * comes from the database and not from a repository call. The provider test does the same one
 * level up, where invalidating after a settings save or a restore starts the book anew.
 */
#include "features/kpo/data/kpo_repository.h"
#include "kpo_fixture.h"
#include "test_main.h"

#include <QTest>

using korvik::DateTime;
using korvik::database::Session;
using korvik::database::WatchSubscription;
using korvik::kpo::KpoBook;
using korvik::kpo::KpoRepository;
using korvik::kpo::KpoRow;
using korvik::kpo::testing::KpoDoc;
using korvik::kpo::testing::KpoWorkspace;
using korvik::testsupport::waitForFuture;

namespace {

// Reduces rows to their invoice ids in the given order, so one comparison covers both which
// documents are present and how they are sorted.
QList<qint64> invoiceIds(const QList<KpoRow> &rows)
{
    QList<qint64> ids;
    for (const KpoRow &row : rows)
        ids.append(row.invoice.id);
    return ids;
}

// Collects the values of one watch.
template <typename T> struct Collected
{
    // The watches take this object as their context. In the tests the collector is declared before
    // its subscription, so the subscription ends first and no callback writes into a list that is
    // gone.
    QObject context;
    QList<T> values;
    QList<std::exception_ptr> errors;
};

// The workspace's documents of two years, in the order they are written:
// 1: 05.03.2025 no. 101; 2: 05.03.2025 no. 12; 3: 04.03.2025 no. 300 (voided);
// 4: 31.12.2024 supplied 02.01.2025, no. 55; 5: 10.01.2025, a historical "STARA-7/2025";
// 6: 11.01.2025, a historical "X-1-2/2025" (no single number).
struct TwoYears
{
    // Members are initialised in this order, and the code relies on it: the workspace must exist
    // before documents are added, and the ids follow the order of the add calls. The repository
    // comes last and shares the workspace's database and clock.
    KpoWorkspace w;
    qint64 a =
        w.add({.issued = DateTime::local(2025, 3, 5, 9, 0), .number = 101, .amountMinor = 120000, .goodsMinor = 20000});
    qint64 b = w.add({.issued = DateTime::local(2025, 3, 5, 8, 0), .number = 12, .kind = QStringLiteral("goods")});
    qint64 c = w.add({.issued = DateTime::local(2025, 3, 4), .number = 300, .amountMinor = 50000, .voided = true});
    qint64 d =
        w.add({.issued = DateTime::local(2024, 12, 31, 14, 0), .supplied = DateTime::local(2025, 1, 2), .number = 55});
    qint64 e = w.add({.issued = DateTime::local(2025, 1, 10), .displayNumber = QStringLiteral("STARA-7/2025")});
    qint64 f = w.add({.issued = DateTime::local(2025, 1, 11), .displayNumber = QStringLiteral("X-1-2/2025")});
    KpoRepository repository{w.db, w.clock};
};

} // namespace

// Each slot creates its own workspace, so changes such as a new sort order do not reach the next
// test.
class KpoRepositoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bookOfAYearInBothOrders();
    void periodRowsAreNumberedAcrossYears();
    void yearsAreLocalAndIncludeTheCurrentOne();
    void bookStreamFollowsCommittedWritesOnly();
    void orderChangeShowsOnlyInANewStream();
    void providersRestartTheBookAfterASaveOrARestore();
    void noCompanyRowGivesAnEmptyBookWithoutCompany();
};

void KpoRepositoryTest::bookOfAYearInBothOrders()
{
    TwoYears t;
    Collected<KpoBook> got;
    WatchSubscription watch =
        t.repository.watchBook(&got.context, 2025, [&](KpoBook book) { got.values.append(std::move(book)); });
    // The first value arrives without any write: opening a watch delivers the current book.
    QTRY_COMPARE(got.values.size(), 1);
    const KpoBook book = got.values.first();
    QCOMPARE(book.year, 2025);
    QVERIFY(book.company);
    QCOMPARE(book.company->name, QStringLiteral("Agencija Sever"));
    QVERIFY(!book.turnoverKind);
    // By issue day: the historical ones in January, the voided one of 4 March keeps its place,
    // then 12 before 101 on 5 March.
    QCOMPARE(invoiceIds(book.rows), (QList<qint64>{t.e, t.f, t.c, t.b, t.a}));
    for (int i = 0; i < book.rows.size(); ++i)
        QCOMPARE(book.rows.at(i).ordinal, i + 1);
    const KpoRow &voided = book.rows.at(2);
    QVERIFY(voided.entry.isVoided);
    QCOMPARE(voided.totalIncomeMinor(), qint64(0));
    // The voided row keeps its place but counts as zero, so its 50000 is missing here: three times
    // 100000 and 120000 make 420000.
    QCOMPARE(book.totalMinor(), qint64(100000 + 100000 + 100000 + 120000));
    // The line's date is the document's issue date, not the stored entry date.
    QCOMPARE(book.rows.at(4).entry.entryDate, DateTime::local(2025, 3, 5, 9, 0));

    // Issued on 31.12.2024 and supplied in 2025: the 2024 book holds it under its issue date.
    Collected<KpoBook> old;
    WatchSubscription oldWatch =
        t.repository.watchBook(&old.context, 2024, [&](KpoBook value) { old.values.append(std::move(value)); });
    QTRY_COMPARE(old.values.size(), 1);
    // The year is taken from the issue date, so the supply date of 2 January 2025 does not bring
    // this document into the 2025 book.
    QCOMPARE(invoiceIds(old.values.first().rows), QList<qint64>{t.d});
    QCOMPARE(old.values.first().rows.first().entry.entryDate, DateTime::local(2024, 12, 31, 14, 0));
    QCOMPARE(old.values.first().rows.first().description(), QStringLiteral("Usluge"));

    // By number: 7 (read from the display number), 12, 101, 300, then the one without a number.
    t.w.execute(QStringLiteral("UPDATE companies SET kpo_sort_order = 'invoice_number'"));
    Collected<KpoBook> byNumber;
    // A new watch is opened because a running one keeps the order it started with.
    WatchSubscription numberWatch = t.repository.watchBook(
        &byNumber.context, 2025, [&](KpoBook value) { byNumber.values.append(std::move(value)); });
    QTRY_COMPARE(byNumber.values.size(), 1);
    QCOMPARE(invoiceIds(byNumber.values.first().rows), (QList<qint64>{t.e, t.b, t.a, t.c, t.f}));
}

void KpoRepositoryTest::periodRowsAreNumberedAcrossYears()
{
    TwoYears t;
    const QList<KpoRow> rows = waitForFuture(t.repository.getRowsForPeriod(QDate(2024, 12, 1), QDate(2025, 1, 11)));
    // The end day is not part of the period: the document of 11 January is left out, the one of 10
    // January is in.
    QCOMPARE(invoiceIds(rows), (QList<qint64>{t.d, t.e}));
    // The ordinal counts on from the December document and does not start at 1 again with the new
    // year.
    QCOMPARE(rows.at(1).ordinal, 2);

    // The Session form, inside a caller's transaction; "invoice_number" interleaves the years.
    t.w.execute(QStringLiteral("UPDATE companies SET kpo_sort_order = 'invoice_number'"));
    auto work = [](Session &s) { return KpoRepository::getRowsForPeriod(s, QDate(2024, 1, 1), QDate(2026, 1, 1)); };
    const QList<KpoRow> all = waitForFuture(t.w.db->transaction(std::move(work)));
    // By number across years: 7, 12, 55, 101, 300 and last the one without a number. The 2024
    // document with 55 falls between two of 2025.
    QCOMPARE(invoiceIds(all), (QList<qint64>{t.e, t.b, t.d, t.a, t.c, t.f}));
}

void KpoRepositoryTest::yearsAreLocalAndIncludeTheCurrentOne()
{
    KpoWorkspace w;
    // The clock decides the current year. No document is dated 2026 yet, but the year has to be
    // listed.
    w.clock->set(DateTime::local(2026, 2, 1));
    // 1 January at local midnight is 31 December 2022 in UTC: listed under 2023. A year whose
    // only entry is voided is listed too.
    w.add({.issued = DateTime::local(2023, 1, 1), .number = 1});
    w.add({.issued = DateTime::local(2021, 6, 1), .number = 1, .voided = true});
    KpoRepository repository(w.db, w.clock);
    Collected<QList<int>> got;
    WatchSubscription watch =
        repository.watchYears(&got.context, [&](QList<int> years) { got.values.append(std::move(years)); });
    QTRY_COMPARE(got.values.size(), 1);
    // Newest first, with the years in between that have no entries left out.
    QCOMPARE(got.values.last(), (QList<int>{2026, 2023, 2021}));

    w.add({.issued = DateTime::local(2026, 1, 1), .number = 1});
    // The new document falls in a year already listed, so the list is equal to the one before but
    // is delivered again, and 2026 still appears once.
    QTRY_COMPARE(got.values.size(), 2);
    QCOMPARE(got.values.last(), (QList<int>{2026, 2023, 2021}));
}

void KpoRepositoryTest::bookStreamFollowsCommittedWritesOnly()
{
    TwoYears t;
    Collected<KpoBook> got;
    WatchSubscription watch =
        t.repository.watchBook(&got.context, 2025, [&](KpoBook book) { got.values.append(std::move(book)); });
    QTRY_COMPARE(got.values.size(), 1);

    t.w.execute(QStringLiteral("UPDATE invoices SET note = 'Napomena' WHERE id = %1").arg(t.a));
    QTRY_COMPARE(got.values.size(), 2);
    // In day order the last row is document a, the one just changed.
    QCOMPARE(got.values.last().rows.last().invoice.note, QStringLiteral("Napomena"));

    // The book is built from entries as well as invoices, so a write to this table alone must also
    // deliver a new value.
    t.w.execute(QStringLiteral("UPDATE kpo_entries SET amount_minor = 130000 WHERE invoice_id = %1").arg(t.a));
    QTRY_COMPARE(got.values.size(), 3);
    QCOMPARE(got.values.last().rows.last().totalIncomeMinor(), qint64(130000));

    // Writes to both watched tables and then throws, so the transaction is undone. The id is
    // captured by value, so the work does not refer back to the fixture.
    auto rolledBack = [id = t.a](Session &s) {
        s.execute(QStringLiteral("UPDATE invoices SET note = 'Nikad' WHERE id = ?"), {id});
        s.execute(QStringLiteral("UPDATE kpo_entries SET amount_minor = 1 WHERE invoice_id = ?"), {id});
        throw korvik::StateError(QStringLiteral("Prekinuto."));
    };
    QVERIFY_THROWS_EXCEPTION(korvik::StateError, waitForFuture(t.w.db->transaction(std::move(rolledBack))));
    t.w.settle();
    // Shows that something does not happen, so there is no condition to poll for. The settling and
    // the extra 50 ms give a wrong delivery time to arrive before the count is checked.
    QTest::qWait(50);
    QCOMPARE(got.values.size(), 3);

    // After the cancel even a committed write adds nothing to the list.
    watch.cancel();
    t.w.execute(QStringLiteral("UPDATE invoices SET note = 'Posle' WHERE id = %1").arg(t.a));
    t.w.settle();
    QCOMPARE(got.values.size(), 3);
}

void KpoRepositoryTest::orderChangeShowsOnlyInANewStream()
{
    TwoYears t;
    Collected<KpoBook> got;
    WatchSubscription watch =
        t.repository.watchBook(&got.context, 2025, [&](KpoBook book) { got.values.append(std::move(book)); });
    QTRY_COMPARE(got.values.size(), 1);
    const QList<qint64> byDay = invoiceIds(got.values.first().rows);

    t.w.execute(QStringLiteral("UPDATE companies SET kpo_sort_order = 'invoice_number', name = 'Novo ime'"));
    // A write to an invoice makes the running stream deliver again, which gives the changed order
    // and name a chance to show up if they were read anew.
    t.w.execute(QStringLiteral("UPDATE invoices SET note = 'x' WHERE id = %1").arg(t.b));
    // Waits for the content and not for a number of deliveries, since the company update may or
    // may not cause one. Index 3 is document b in day order.
    QTRY_VERIFY(!got.values.isEmpty() && got.values.last().rows.at(3).invoice.note == QStringLiteral("x"));
    QCOMPARE(invoiceIds(got.values.last().rows), byDay);
    // The company data stay as they were when the stream began, just like the order.
    QCOMPARE(got.values.last().company->name, QStringLiteral("Agencija Sever"));
}

void KpoRepositoryTest::providersRestartTheBookAfterASaveOrARestore()
{
    TwoYears t;
    auto &container = *t.w.container;
    QList<KpoBook> books;
    auto subscription = container.listen(
        korvik::app::kpoBookProvider(2025),
        [&](const auto &state) {
            // States without a value, such as loading after a restart, are skipped, so the last
            // entry is always a complete book.
            if (state.hasValue())
                books.append(state.value());
        },
        true);
    QTRY_VERIFY(!books.isEmpty());
    const QList<qint64> byDay{t.e, t.f, t.c, t.b, t.a};
    QCOMPARE(invoiceIds(books.last().rows), byDay);

    t.w.execute(QStringLiteral("UPDATE companies SET kpo_sort_order = 'invoice_number'"));
    // Pending deliveries are let through first. Otherwise the unchanged order below could just
    // mean that the check came too early.
    t.w.settle();
    QCOMPARE(invoiceIds(books.last().rows), byDay);
    // The settings save is what restarts the book, and the restarted stream reads the order stored
    // above.
    korvik::app::invalidateAfterSettingsSave(container);
    QTRY_COMPARE(invoiceIds(books.last().rows), (QList<qint64>{t.e, t.b, t.a, t.c, t.f}));

    t.w.execute(QStringLiteral("UPDATE companies SET kpo_sort_order = 'supply_date'"));
    t.w.settle();
    QCOMPARE(invoiceIds(books.last().rows), (QList<qint64>{t.e, t.b, t.a, t.c, t.f}));
    // A restore does the same by its own path: the stored order has changed again, and it shows
    // once the state is invalidated.
    korvik::app::invalidateRestoredBusinessState(container);
    QTRY_COMPARE(invoiceIds(books.last().rows), byDay);

    // The year list restarts with a restore too and follows new documents by itself.
    QList<QList<int>> years;
    auto yearSubscription = container.listen(
        korvik::app::kpoYearsProvider,
        [&](const auto &state) {
            if (state.hasValue())
                years.append(state.value());
        },
        true);
    QTRY_VERIFY(!years.isEmpty());
    QCOMPARE(years.last(), (QList<int>{2025, 2024}));
    t.w.add({.issued = DateTime::local(2022, 5, 5), .number = 3});
    // No invalidation is called here: the new document alone brings 2022 into the list, at its end
    // because years run downwards.
    QTRY_COMPARE(years.last(), (QList<int>{2025, 2024, 2022}));
}

void KpoRepositoryTest::noCompanyRowGivesAnEmptyBookWithoutCompany()
{
    // Documents need their company row (a foreign key), so a workspace without one has an
    // empty book; its order falls back to the issue date (the domain test's unknown code).
    KpoWorkspace w(false);
    KpoRepository repository(w.db, w.clock);
    Collected<KpoBook> got;
    WatchSubscription watch =
        repository.watchBook(&got.context, 2025, [&](KpoBook book) { got.values.append(std::move(book)); });
    // A value is still delivered, so a listener is not left waiting when there is no company.
    QTRY_COMPARE(got.values.size(), 1);
    QVERIFY(!got.values.first().company);
    QVERIFY(got.values.first().rows.isEmpty());
    QCOMPARE(got.values.first().totalMinor(), qint64(0));
}

KORVIK_TEST_GUILESS_MAIN(KpoRepositoryTest)
#include "kpo_repository_test.moc"
