// The invoice list and the turnover-limits engine against the bare SQLite C API in the same
// run, over one workspace of 10,000 invoices (KORVIK_BENCH_INVOICES sets another count) with 3
// items, 1 payment and a turnover-book entry each. Two figures, each meant to stay at most 1.5
// times its baseline ("ratio"):
//   - the watched invoice list (InvoiceRepository::watchAll) re-emitting after one update; the
//     baseline reads the whole list again, the watch reads only the document the update touched,
//     so its ratio falls as the workspace grows;
//   - DashboardRepository::getSummary of the year after the same update.
// The baselines run the same UPDATE and then the very SELECT texts the repositories prepare
// (recorded with sqlite3_trace_v2 while they read), prepared once, stepped to the end, every
// column read into a C++ value, texts as QString.

#include "core/database/app_database.h"
#include "core/database/connection.h"
#include "core/database/workspace_migrator.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/invoices/data/invoice_repository.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <QCoro/QCoroFuture>

#include "bare_sqlite_row.h"
#include "run_benchmarks.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>

using namespace korvik;
using namespace korvik::database;

namespace {

const int kInvoices =
    qEnvironmentVariableIsSet("KORVIK_BENCH_INVOICES") ? qEnvironmentVariableIntValue("KORVIK_BENCH_INVOICES") : 10000;
constexpr int kItemsPerInvoice = 3;
constexpr int kYear = 2025;
const qint64 kUpdatedInvoice = kInvoices / 2;
const qint64 kFirstIssue = DateTime::local(kYear, 1, 1).secondsSinceEpoch();

const QString kUpdateSql = QStringLiteral("UPDATE \"invoices\" SET \"note\" = ? WHERE \"id\" = ?");

DateTime referenceDate()
{
    return DateTime::local(kYear, 12, 31);
}

void fill(Session &s)
{
    s.execute(QStringLiteral("INSERT INTO companies DEFAULT VALUES"));
    for (int c = 0; c < 100; ++c)
        s.execute(QStringLiteral("INSERT INTO clients (name, tax_id) VALUES (?, ?)"),
                  {QStringLiteral("Klijent %1 d.o.o.").arg(c), QStringLiteral("1000%1").arg(c)});
    for (int i = 0; i < kInvoices; ++i) {
        // Spread over the year, about 29 documents a day.
        const qint64 issued = kFirstIssue + qint64(i) * 3000;
        const qint64 total = 300000 + i;
        s.execute(QStringLiteral("INSERT INTO invoices (company_id, client_id, invoice_number, invoice_year, "
                                 "display_number, status, issue_date, supply_date, due_date, total_amount_minor, "
                                 "accounting_amount_rsd_minor, client_name, note) "
                                 "VALUES (1, ?, ?, ?, ?, 'sent', ?, ?, ?, ?, ?, ?, 'Plaćanje po računu.')"),
                  {qint64(i % 100 + 1), qint64(i + 1), qint64(kYear), QStringLiteral("%1/%2").arg(i + 1).arg(kYear),
                   issued, issued, issued + 15 * 86400, total, total,
                   QStringLiteral("Klijent %1 d.o.o.").arg(i % 100)});
        const qint64 id = s.connection().lastInsertRowId();
        for (int k = 0; k < kItemsPerInvoice; ++k)
            s.execute(QStringLiteral("INSERT INTO invoice_items (invoice_id, description, quantity_milli, unit, "
                                     "unit_price_minor, total_amount_minor, sort_order) VALUES (?, ?, 1000, 'sat', ?, "
                                     "?, ?)"),
                      {id, QStringLiteral("Konsultantske usluge, stavka %1").arg(k), qint64(100000),
                       qint64(k == 0 ? 100000 + i : 100000), qint64(k)});
        s.execute(QStringLiteral("INSERT INTO payments (invoice_id, paid_on, amount_minor) VALUES (?, ?, ?)"),
                  {id, issued + 86400, qint64(100000)});
        s.execute(QStringLiteral("INSERT INTO kpo_entries (invoice_id, entry_number, entry_date, document_number, "
                                 "description, amount_minor) VALUES (?, ?, ?, ?, 'Usluge', ?)"),
                  {id, qint64(i + 1), issued, QStringLiteral("%1/%2").arg(i + 1).arg(kYear), total});
    }
}

// The SELECT texts a connection runs, with their values written in.
int recordStatement(unsigned, void *context, void *statement, void *)
{
    auto *texts = static_cast<QStringList *>(context);
    char *expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
    const QString text = QString::fromUtf8(expanded);
    sqlite3_free(expanded);
    if (text.startsWith(QLatin1String("SELECT")))
        texts->append(text);
    return 0;
}

struct Workspace
{
    QTemporaryDir dir;
    QString path;
    QStringList listTexts;
    QStringList summaryTexts;

    Workspace()
    {
        path = dir.filePath(QStringLiteral("reads.sqlite"));
        auto connection = Connection::open(path, Connection::Mode::ReadWriteCreate);
        WorkspaceMigrator().open(*connection);
        Session session(*connection);
        session.transaction(fill);

        sqlite3_trace_v2(connection->handle(), SQLITE_TRACE_STMT, recordStatement, &listTexts);
        benchmark::DoNotOptimize(invoices::InvoiceRepository::getAll(session).size());
        sqlite3_trace_v2(connection->handle(), SQLITE_TRACE_STMT, recordStatement, &summaryTexts);
        benchmark::DoNotOptimize(dashboard::DashboardRepository::getSummary(session, kYear, referenceDate()));
        sqlite3_trace_v2(connection->handle(), 0, nullptr, nullptr);
    }
};

Workspace &workspace()
{
    static Workspace w;
    return w;
}

template <typename T> QCoro::Task<T> awaited(QFuture<T> future)
{
    co_return co_await future;
}

// --- The bare C API

struct Bare
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *update = nullptr;
    QList<sqlite3_stmt *> selects;

    explicit Bare(const QStringList &texts)
    {
        sqlite3_open_v2(workspace().path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        update = prepare(kUpdateSql);
        for (const QString &text : texts)
            selects.append(prepare(text));
    }
    ~Bare()
    {
        sqlite3_finalize(update);
        for (sqlite3_stmt *stmt : selects)
            sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
    }
    Bare(const Bare &) = delete;
    Bare &operator=(const Bare &) = delete;

    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        return stmt;
    }

    void runUpdate(qint64 round)
    {
        const QByteArray note = QStringLiteral("Izmena %1").arg(round).toUtf8();
        sqlite3_bind_text(update, 1, note.constData(), int(note.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, kUpdatedInvoice);
        sqlite3_step(update);
        sqlite3_reset(update);
    }

    qint64 readAll()
    {
        qint64 cells = 0;
        for (sqlite3_stmt *stmt : selects) {
            QList<QList<SqlValue>> rows;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                QList<SqlValue> values = korvik::benchmarks::readBareRow(stmt);
                cells += values.size();
                rows.append(std::move(values));
            }
            benchmark::DoNotOptimize(rows.data());
            sqlite3_reset(stmt);
        }
        return cells;
    }
};

void update(AppDatabase &db, qint64 round)
{
    const QString note = QStringLiteral("Izmena %1").arg(round);
    auto change = [note](Session &s) {
        s.update(QStringLiteral("invoices"), {{QStringLiteral("note"), note}},
                 Filter::eq(QStringLiteral("id"), kUpdatedInvoice));
    };
    db.run(change);
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The machine is shared: each iteration runs the baseline and then the layer, so both see the
// same load, and the ratio is the sum of the layer's times over the sum of the baseline's.
void report(benchmark::State &state, double bareSeconds, double layerSeconds)
{
    const double n = double(state.iterations());
    state.counters["bare_ms"] = bareSeconds / n * 1000;
    state.counters["layer_ms"] = layerSeconds / n * 1000;
    state.counters["ratio"] = layerSeconds / bareSeconds;
}

// --- The cases

void BM_WatchAllReemitsAfterUpdate(benchmark::State &state)
{
    Bare bare(workspace().listTexts);
    bare.readAll();
    auto db = std::shared_ptr<AppDatabase>(AppDatabase::atPath(workspace().path));
    invoices::InvoiceRepository repository(db);
    QObject context;
    QEventLoop loop;
    qint64 emissions = 0;
    WatchSubscription subscription = repository.watchAll(&context, [&](QList<invoices::InvoiceListItem> items) {
        benchmark::DoNotOptimize(items.size());
        ++emissions;
        loop.quit();
    });
    loop.exec(); // the first list
    qint64 round = 0;
    double bareSeconds = 0;
    double layerSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        bare.runUpdate(++round);
        benchmark::DoNotOptimize(bare.readAll());
        bareSeconds += since(start);

        start = Clock::now();
        update(*db, round);
        loop.exec(); // until the new list has arrived on this thread
        layerSeconds += since(start);
    }
    state.counters["emissions"] = double(emissions);
    report(state, bareSeconds, layerSeconds);
}

void BM_GetSummaryAfterUpdate(benchmark::State &state)
{
    Bare bare(workspace().summaryTexts);
    bare.readAll();
    auto db = std::shared_ptr<AppDatabase>(AppDatabase::atPath(workspace().path));
    dashboard::DashboardRepository repository(db);
    QCoro::waitFor(awaited(repository.getSummary(kYear, referenceDate()))); // opens the file
    qint64 round = 0;
    double bareSeconds = 0;
    double layerSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        bare.runUpdate(++round);
        benchmark::DoNotOptimize(bare.readAll());
        bareSeconds += since(start);

        start = Clock::now();
        update(*db, round);
        const dashboard::DashboardSummary summary =
            QCoro::waitFor(awaited(repository.getSummary(kYear, referenceDate())));
        benchmark::DoNotOptimize(summary.invoiceCount);
        layerSeconds += since(start);
    }
    state.counters["statements"] = double(workspace().summaryTexts.size());
    report(state, bareSeconds, layerSeconds);
}

} // namespace

BENCHMARK(BM_WatchAllReemitsAfterUpdate)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_GetSummaryAfterUpdate)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    // The days of the data set are Belgrade's, as in the tests. Without TZ, glibc reads the
    // zone file again at every local conversion (Qt calls tzset for each one), a cost of the
    // platform that would drown what these figures compare.
    qputenv("TZ", "Europe/Belgrade");
    tzset();
    QCoreApplication app(argc, argv);
    return korvik::benchmarks::runBenchmarks(argc, argv);
}
