// The turnover book of 2025 with 10,000 issued invoices and their entries (1 % voided, 5 %
// historical documents that have only a display number): from one committed UPDATE of one
// invoice's note until kpoBookProvider(2025) delivers the new book, and until the open
// KpoPage has shown it and is idle, against the bare SQLite C API doing the same in the same
// run: the same UPDATE, then the join's SELECT ordered by issue date, number, invoice id and
// entry id, prepared once, every column of every row read into a C++ value. The goals: the
// provider at most 1.5 times the bare API, the page at most 2 times; the "ratio" counters say
// how they fare.

#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "bare_sqlite_row.h"
#include "core/database/app_database.h"
#include "core/database/connection.h"
#include "core/database/rows/invoice.h"
#include "core/database/rows/kpo_entry.h"
#include "core/database/workspace_migrator.h"
#include "core/platform/clock.h"
#include "features/kpo/domain/kpo_book.h"
#include "features/kpo/presentation/kpo_page.h"
#include "features/kpo/presentation/kpo_rows_view.h"
#include "run_benchmarks.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

using namespace korvik;

namespace {

// The 10,000th invoice is issued 31,000,000 s after New Year, about 358.8 days, so it falls on 25
// December and the whole set stays inside 2025.
constexpr int kInvoices = 10000;
// 5000 is a multiple of both 20 and 100, so the edited invoice is a historical document and its
// entry is voided. A book that left voided rows out would never satisfy hasNote and the wait would
// not end.
constexpr qint64 kEditedId = 5000;
const QString kUpdateSql = QStringLiteral("UPDATE invoices SET note = ? WHERE id = ?");

// The range is half-open: midnight on 1 January of the next year belongs to the next book. The
// entry's columns come first, then the invoice's.
QString joinSql()
{
    return QStringLiteral("SELECT kpo_entries.*, invoices.* FROM kpo_entries JOIN invoices ON invoices.id = "
                          "kpo_entries.invoice_id WHERE invoices.issue_date >= ? AND invoices.issue_date < ? "
                          "ORDER BY invoices.issue_date, invoices.invoice_number, invoices.id, kpo_entries.id");
}

// Local midnight, so the result depends on the TZ that main sets: with Europe/Belgrade, 2025
// begins at 1735686000, an hour before UTC's new year.
qint64 yearStart(int year)
{
    return DateTime::local(year, 1, 1).secondsSinceEpoch();
}

// Builds the database file once, in a directory that is removed together with this object. Each
// benchmark then opens the file through a connection of its own.
struct BookWorkspace
{
    QTemporaryDir dir;
    QString path;
    BookWorkspace()
    {
        path = dir.filePath(QStringLiteral("kpo.sqlite"));
        auto connection = database::Connection::open(path, database::Connection::Mode::ReadWriteCreate);
        database::WorkspaceMigrator().open(*connection);
        database::Session session(*connection);
        // Everything is written in one transaction; with a commit per statement the 20,000 inserts
        // would each wait for the file.
        auto fill = [](database::Session &s) {
            s.execute(QStringLiteral("INSERT INTO companies (name, tax_id, kpo_sort_order) "
                                     "VALUES ('Agencija Sever', '101202303', 'supply_date')"));
            for (int i = 1; i <= kInvoices; ++i) {
                // Steps of 3100 s give each invoice its own issue time, so the later sort keys
                // never have to break a tie here.
                const DateTime issued = DateTime::local(2025, 1, 1).addSeconds(qint64(i) * 3100);
                // Every 20th invoice, 500 in all, gets a display number in place of the number and
                // year, which stay null.
                const bool historical = i % 20 == 0;
                auto row = database::InvoicesCompanion::insert(
                    1, issued, issued, issued.addSeconds(15 * 86400),
                    {.turnoverKind = i % 3 ? QStringLiteral("service") : QStringLiteral("goods"),
                     .invoiceNumber = historical ? std::nullopt : std::optional<qint64>(i),
                     .invoiceYear = historical ? std::nullopt : std::optional<qint64>(2025),
                     .displayNumber =
                         historical ? std::optional<QString>(QStringLiteral("STARA-%1/2025").arg(i)) : std::nullopt,
                     .isHistorical = historical,
                     .status = QStringLiteral("sent"),
                     .accountingAmountRsdMinor = 100000 + i,
                     .paymentTerms = QStringLiteral("15 dana"),
                     .clientName = QStringLiteral("Klijent %1 d.o.o.").arg(i % 300),
                     .totalAmountMinor = 100000 + i});
                // The invoice goes in first because its entry refers to it by the id returned
                // here.
                const qint64 id = s.insert(QStringLiteral("invoices"), row.toColumns());
                // The product amount follows the turnover kind above: for i = 3 (goods) it stays
                // null, for i = 4 (service) it is 0.
                const auto entry = database::KpoEntriesCompanion::insert(
                    id, i, issued, QString::number(i),
                    QStringLiteral("Faktura %1/2025 - Klijent %2 d.o.o. - Usluge - Datum prometa: %3")
                        .arg(i)
                        .arg(i % 300)
                        .arg(issued.date().toString(QStringLiteral("dd.MM.yyyy."))),
                    100000 + i, {.productAmountMinor = i % 3 ? std::optional<qint64>(0) : std::nullopt});
                const qint64 entryId = s.insert(QStringLiteral("kpo_entries"), entry.toColumns());
                // Every 100th entry, 100 in all, is voided after its insert; these all belong to
                // historical invoices, as 100 is a multiple of 20.
                if (i % 100 == 0)
                    s.execute(QStringLiteral("UPDATE kpo_entries SET is_voided = 1 WHERE id = ?"), {entryId});
            }
        };
        session.transaction(fill);
    }
};

// Filled on the first call and shared by the three benchmarks, so notes written by one are still
// there when the next starts.
BookWorkspace &bookWorkspace()
{
    static BookWorkspace workspace;
    return workspace;
}

// A different text for each round lets hasNote tell the awaited book from an earlier one. Rounds
// restart at 1 in each benchmark, after the previous one has ended on "Napomena 20".
QString note(qint64 round)
{
    return QStringLiteral("Napomena %1").arg(round);
}

// Mean seconds per round of the bare benchmark, the divisor of both ratios. It stays 0 when a
// filter leaves that benchmark out, and then no ratio is reported.
double g_bareSeconds = 0;

void BM_BareUpdateAndJoin(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(bookWorkspace().path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite keeps this setting per connection, so it has to be made again here.
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    auto prepare = [db](const QString &sql) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        // The persistent flag tells SQLite that the statement will be kept and reused. SQLite
        // keeps its own copy of the SQL, so `utf8` may go when the lambda returns.
        sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        return stmt;
    };
    sqlite3_stmt *update = prepare(kUpdateSql);
    sqlite3_stmt *join = prepare(joinSql());
    auto readAll = [join] {
        sqlite3_bind_int64(join, 1, yearStart(2025));
        sqlite3_bind_int64(join, 2, yearStart(2026));
        QList<QList<database::SqlValue>> rows;
        while (sqlite3_step(join) == SQLITE_ROW)
            rows.append(benchmarks::readBareRow(join));
        // Without the reset the statement could not be bound again.
        sqlite3_reset(join);
        return rows;
    };
    // One untimed read first, so that the timed rounds don't pay for a cold page cache.
    benchmark::DoNotOptimize(readAll().size());
    qint64 round = 0;
    double total = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QByteArray text = note(++round).toUtf8();
        sqlite3_bind_text(update, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, kEditedId);
        // No transaction is open, so this step also commits the UPDATE before the join reads.
        sqlite3_step(update);
        sqlite3_reset(update);
        // The list is a temporary that dies in this statement, so freeing the rows is part of the
        // measured time.
        rows = readAll().size();
        benchmark::DoNotOptimize(rows);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_bareSeconds = total / double(state.iterations());
    state.counters["rows"] = double(rows);
    // Statements are finalized before the connection closes, as they hold it open otherwise.
    sqlite3_finalize(update);
    sqlite3_finalize(join);
    sqlite3_close_v2(db);
}

// A new container for each benchmark, so no book cached by one can serve another. The clock stands
// at 1 December 2025 whatever the day of the run.
std::unique_ptr<app::providers::ProviderContainer> makeContainer(const std::shared_ptr<database::AppDatabase> &db)
{
    std::vector<app::providers::Override> overrides;
    overrides.push_back(app::appDatabaseProvider.overrideWithValue(db));
    overrides.push_back(app::clockProvider.overrideWithValue(
        std::shared_ptr<const platform::Clock>(std::make_shared<platform::FakeClock>(DateTime::local(2025, 12, 1)))));
    return std::make_unique<app::providers::ProviderContainer>(std::move(overrides));
}

// The write on the database's worker, then the event loop until `arrived` says the new book
// is there.
template <typename Arrived> double writeAndWait(database::AppDatabase &db, qint64 round, QEventLoop &loop)
{
    const auto start = std::chrono::steady_clock::now();
    const QString text = note(round);
    auto edit = [text](database::Session &s) { s.execute(kUpdateSql, {text, kEditedId}); };
    db.run(std::move(edit));
    // Quitting a loop that isn't running has no effect, so the listener has to be called from
    // within this exec(); an earlier quit would be lost.
    loop.exec();
    // Settling comes before the clock is read, so for the page its layout and painting count
    // towards the round.
    Arrived::settle();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct NoSettling
{
    static void settle() {}
};

struct PageSettling
{
    // Until the page has laid out and painted what the new book changed: nothing left queued.
    static void settle()
    {
        // Posted layout and update requests are delivered first, then whatever events those have
        // caused; neither call waits for new ones.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
};

// Stops at the edited invoice's row. A book without that row counts as not yet arrived.
bool hasNote(const kpo::KpoBook &book, qint64 round)
{
    const QString expected = note(round);
    for (const kpo::KpoRow &row : book.rows) {
        if (row.invoice.id == kEditedId)
            return row.invoice.note == expected;
    }
    return false;
}

void BM_ProviderDeliversNewBook(benchmark::State &state)
{
    std::shared_ptr<database::AppDatabase> db = database::AppDatabase::atPath(bookWorkspace().path);
    auto container = makeContainer(db);
    QEventLoop loop;
    qint64 round = 0;
    qsizetype rows = 0;
    // Declared after everything its callback captures by reference, so it is destroyed before
    // them.
    auto subscription = container->listen(
        app::kpoBookProvider(2025),
        [&](const app::providers::AsyncValue<kpo::KpoBook> &book) {
            // Round 0 takes whichever book comes first. Later rounds ignore loading states and
            // books that still carry an older note.
            if (book.hasValue() && (round == 0 || hasNote(book.value(), round))) {
                rows = book.value().rows.size();
                loop.quit();
            }
        },
        true);
    loop.exec(); // the first book
    double total = 0;
    // `round` is raised before the write starts, so the callback, which sees it by reference,
    // already waits for the new note.
    for (auto _ : state)
        total += writeAndWait<NoSettling>(*db, ++round, loop);
    state.counters["rows"] = double(rows);
    // A mean of 30 ms against a bare mean of 20 ms gives 1.5.
    if (g_bareSeconds > 0)
        state.counters["ratio"] = total / double(state.iterations()) / g_bareSeconds;
}

void BM_OpenPageShowsNewBook(benchmark::State &state)
{
    std::shared_ptr<database::AppDatabase> db = database::AppDatabase::atPath(bookWorkspace().path);
    auto container = makeContainer(db);
    // Declared after the container, so the window and the page it owns through the layout are gone
    // before the container is.
    QWidget window;
    app::providers::ProviderScope::attach(&window, container.get());
    auto *layout = new QVBoxLayout(&window);
    auto *page = new kpo::KpoPage;
    layout->addWidget(page);
    window.resize(1400, 900);
    window.show();
    QEventLoop loop;
    qint64 round = 0;
    // Listens after the page, so the page has taken the book when this quits the loop.
    auto subscription = container->listen(
        app::kpoBookProvider(2025),
        [&](const app::providers::AsyncValue<kpo::KpoBook> &book) {
            if (book.hasValue() && (round == 0 || hasNote(book.value(), round)))
                loop.quit();
        },
        true);
    loop.exec();
    // The first layout and paint must be over before timing, or round 1 would pay for them.
    PageSettling::settle();
    double total = 0;
    for (auto _ : state)
        total += writeAndWait<PageSettling>(*db, ++round, loop);
    // Looked up by object name; if no such view is found, both counters below report 0.
    auto *rows = page->findChild<kpo::KpoRowsView *>(QStringLiteral("kpoRows"));
    state.counters["rows"] = rows ? double(rows->rows().size()) : 0;
    state.counters["widgets"] = rows ? double(rows->widgetCount()) : 0;
    if (g_bareSeconds > 0)
        state.counters["ratio"] = total / double(state.iterations()) / g_bareSeconds;
}

} // namespace

// Benchmarks run in the order of registration, so the bare one has to stay first to supply the
// divisor. The iteration count is fixed to give all three 20 rounds.
BENCHMARK(BM_BareUpdateAndJoin)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ProviderDeliversNewBook)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OpenPageShowsNewBook)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    // Must be set before QApplication picks its platform plugin; a value given by the caller is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before the first local date is computed, as the fixture and yearStart must agree on
    // where the year begins.
    qputenv("TZ", "Europe/Belgrade");
    QApplication app(argc, argv);
    return korvik::benchmarks::runBenchmarks(argc, argv);
}
