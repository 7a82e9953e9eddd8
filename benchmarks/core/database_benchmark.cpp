// The workspace database layer against the bare SQLite C API doing the same statements in
// the same run: 10,000 invoices with 3 items each in one transaction, and a watched invoice
// list re-emitting after one update with 10,000 rows present. The layer is meant to cost at
// most 1.5 times the bare API; the "ratio" counters of the layer cases say how it fares.

#include "core/database/app_database.h"
#include "core/database/connection.h"
#include "core/database/workspace_migrator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <QCoro/QCoroFuture>

#include "bare_sqlite_row.h"
#include "run_benchmarks.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

using namespace korvik::database;

namespace {

// Measures two workloads, each first on a bare SQLite connection and then through the database
// layer. A bare case leaves its mean seconds per iteration in a global, and the layer case that
// follows divides its own mean by it. Both sides take their rows from the same value builders, so
// they store equal data. The insert cases use a new file in each iteration, while the watch cases
// share one filled workspace.
constexpr int kInvoices = 10000;
constexpr int kItemsPerInvoice = 3;

// The row depends on i alone, so both sides write identical invoices. For i = 0 it is number 1,
// "1/2025", due 1296000 seconds (15 days) after issue. Issue dates lie a minute apart, which gives
// the list query a definite order.
QList<ColumnValue> invoiceValues(int i)
{
    return {
        {QStringLiteral("company_id"), qint64(1)},
        {QStringLiteral("invoice_number"), qint64(i + 1)},
        {QStringLiteral("invoice_year"), qint64(2025)},
        {QStringLiteral("display_number"), QStringLiteral("%1/2025").arg(i + 1)},
        {QStringLiteral("status"), QStringLiteral("sent")},
        {QStringLiteral("issue_date"), qint64(1735686000 + i * 60)},
        {QStringLiteral("supply_date"), qint64(1735686000 + i * 60)},
        {QStringLiteral("due_date"), qint64(1736982000 + i * 60)},
        {QStringLiteral("total_amount_minor"), qint64(300000 + i)},
        {QStringLiteral("accounting_amount_rsd_minor"), qint64(300000 + i)},
        {QStringLiteral("client_name"), QStringLiteral("Klijent %1 d.o.o.").arg(i % 97)},
        {QStringLiteral("note"), QStringLiteral("Plaćanje po računu.")},
    };
}

QList<ColumnValue> itemValues(qint64 invoiceId, int n)
{
    return {
        {QStringLiteral("invoice_id"), invoiceId},
        {QStringLiteral("description"), QStringLiteral("Konsultantske usluge, stavka %1").arg(n)},
        {QStringLiteral("quantity_milli"), qint64(1000)},
        {QStringLiteral("unit"), QStringLiteral("sat")},
        {QStringLiteral("unit_price_minor"), qint64(100000)},
        {QStringLiteral("total_amount_minor"), qint64(100000)},
        {QStringLiteral("sort_order"), qint64(n)},
    };
}

// Takes only the column names from values, so any sample row will do. Columns a and b of table t
// give INSERT INTO "t" ("a", "b") VALUES (?, ?). The marks are positional: later rows must be
// bound in the same column order.
QString insertSql(const QString &table, const QList<ColumnValue> &values)
{
    QStringList names;
    QStringList marks;
    for (const ColumnValue &v : values) {
        names.append(QLatin1Char('"') + v.column + QLatin1Char('"'));
        marks.append(QStringLiteral("?"));
    }
    return QStringLiteral("INSERT INTO \"") + table + QStringLiteral("\" (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The future is taken by value so that the coroutine frame keeps its own copy while suspended. A
// void future has no result to hand on and is only awaited.
template <typename T> QCoro::Task<T> awaited(QFuture<T> future)
{
    if constexpr (std::is_void_v<T>)
        co_await future;
    else
        co_return co_await future;
}

// Blocks the caller but keeps an event loop running meanwhile, so it needs the application object
// that main creates.
template <typename T> T await(QFuture<T> future)
{
    return QCoro::waitFor(awaited(std::move(future)));
}

// A fresh workspace file with its schema and one company, closed again.
QString freshWorkspace(QTemporaryDir &dir, int n)
{
    // A different n gives a different file, so no iteration meets the rows of an earlier one.
    const QString path = dir.filePath(QStringLiteral("bench%1.sqlite").arg(n));
    auto connection = Connection::open(path, Connection::Mode::ReadWriteCreate);
    WorkspaceMigrator().open(*connection);
    // The invoices refer to this row as company_id 1.
    connection->execute(QStringLiteral("INSERT INTO companies DEFAULT VALUES"));
    return path;
}

// SQLite counts parameters from 1. A value that is neither an integer nor a text is bound as NULL.
void bindValue(sqlite3_stmt *stmt, int index, const SqlValue &value)
{
    if (const auto *n = std::get_if<qint64>(&value)) {
        sqlite3_bind_int64(stmt, index, *n);
    } else if (const auto *t = std::get_if<QString>(&value)) {
        const QByteArray utf8 = t->toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is gone before the statement
        // is stepped.
        sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(stmt, index);
    }
}

// Without the create flag the file must already exist. The caller owns the handle and closes it.
sqlite3 *openBare(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite keeps this setting per connection, so it must be repeated here for the bare inserts
    // to pay for foreign key checks too.
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    return db;
}

sqlite3_stmt *prepareBare(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    // The persistent flag tells SQLite that the statement will be kept and reused many times.
    sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    return stmt;
}

void runBare(sqlite3_stmt *stmt, const QList<ColumnValue> &values)
{
    for (int i = 0; i < values.size(); ++i)
        bindValue(stmt, i + 1, values.at(i).value);
    sqlite3_step(stmt);
    // A stepped statement must be reset before new values can be bound to it for the next row.
    sqlite3_reset(stmt);
}

const QString kListSql = QStringLiteral("SELECT * FROM invoices ORDER BY issue_date DESC, id DESC");

// Reads every column of every row into a result list, as the layer does.
qint64 readListBare(sqlite3 *db, sqlite3_stmt *stmt)
{
    qint64 cells = 0;
    QList<QList<SqlValue>> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QList<SqlValue> values = korvik::benchmarks::readBareRow(stmt);
        cells += values.size();
        rows.append(std::move(values));
    }
    // Keeps the compiler from dropping the list as unused; building and freeing it belong to the
    // measured work.
    benchmark::DoNotOptimize(rows.data());
    sqlite3_reset(stmt);
    (void)db;
    return cells;
}

// Mean seconds per iteration, written by the bare cases. Zero means that the bare case has not
// run, for instance when filtered out, and the layer case then reports no ratio.
double g_bareInsertSeconds = 0;
double g_bareWatchSeconds = 0;

void BM_BareInsertInvoices(benchmark::State &state)
{
    QTemporaryDir dir;
    int n = 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3 *db = openBare(freshWorkspace(dir, ++n));
        // Row 0 only supplies the column names here; the loop binds the real values.
        sqlite3_stmt *invoice = prepareBare(db, insertSql(QStringLiteral("invoices"), invoiceValues(0)));
        sqlite3_stmt *item = prepareBare(db, insertSql(QStringLiteral("invoice_items"), itemValues(1, 0)));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // One transaction spans all 40,000 rows (10,000 invoices and 30,000 items), so the time
        // holds one commit instead of one per insert.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < kInvoices; ++i) {
            runBare(invoice, invoiceValues(i));
            // Must be read before the items go in, since each item insert changes the last row id.
            const qint64 id = sqlite3_last_insert_rowid(db);
            for (int k = 0; k < kItemsPerInvoice; ++k)
                runBare(item, itemValues(id, k));
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        sqlite3_finalize(invoice);
        sqlite3_finalize(item);
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
    g_bareInsertSeconds = total / double(state.iterations());
}

void BM_LayerInsertInvoices(benchmark::State &state)
{
    QTemporaryDir dir;
    int n = 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = AppDatabase::atPath(freshWorkspace(dir, ++n));
        auto open = [](Session &) {};
        // Waiting for an empty job puts whatever the first job has to wait for ahead of the clock.
        await(db->run(open));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto fill = [](Session &s) {
            for (int i = 0; i < kInvoices; ++i) {
                const qint64 id = s.insert(QStringLiteral("invoices"), invoiceValues(i));
                for (int k = 0; k < kItemsPerInvoice; ++k)
                    s.insert(QStringLiteral("invoice_items"), itemValues(id, k));
            }
        };
        // The wait is inside the measured span, so handing the work over and getting the answer
        // back count as the layer's cost.
        await(db->transaction(fill));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    // Means are compared, not totals: 0.9 s over 3 iterations against a bare 0.2 s gives 0.3 / 0.2
    // = 1.5.
    if (g_bareInsertSeconds > 0)
        state.counters["ratio"] = total / double(state.iterations()) / g_bareInsertSeconds;
}

// One workspace with 10,000 invoices, shared by the two watch cases.
struct ListWorkspace
{
    QTemporaryDir dir;
    QString path;
    ListWorkspace()
    {
        path = freshWorkspace(dir, 0);
        auto connection = Connection::open(path, Connection::Mode::ReadWrite);
        Session session(*connection);
        auto fill = [](Session &s) {
            for (int i = 0; i < kInvoices; ++i)
                s.insert(QStringLiteral("invoices"), invoiceValues(i));
        };
        // A single transaction for all invoices; this workspace gets no items, as the list query
        // reads only invoices.
        session.transaction(fill);
    }
};

// Built on the first call, whichever watch case makes it. Both call it before their loops, so
// filling it is never timed.
ListWorkspace &listWorkspace()
{
    static ListWorkspace workspace;
    return workspace;
}

void BM_BareUpdateAndRequery(benchmark::State &state)
{
    sqlite3 *db = openBare(listWorkspace().path);
    sqlite3_stmt *update = prepareBare(db, QStringLiteral("UPDATE \"invoices\" SET \"status\" = ? WHERE \"id\" = ?"));
    sqlite3_stmt *list = prepareBare(db, kListSql);
    // An untimed first read, matching the first value the layer case waits for before its loop.
    readListBare(db, list);
    qint64 round = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Rows start as "sent", so odd rounds write "paid" and even rounds "sent", and every
        // update changes the value. After 20 rounds the row is "sent" again, where the layer case
        // also starts.
        const QByteArray status = (++round % 2) ? QByteArray("paid") : QByteArray("sent");
        sqlite3_bind_text(update, 1, status.constData(), int(status.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, 5000);
        // No transaction is open, so this step also commits the update.
        sqlite3_step(update);
        sqlite3_reset(update);
        benchmark::DoNotOptimize(readListBare(db, list));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_bareWatchSeconds = total / double(state.iterations());
    sqlite3_finalize(update);
    sqlite3_finalize(list);
    sqlite3_close_v2(db);
}

void BM_LayerWatchedListReemits(benchmark::State &state)
{
    auto db = AppDatabase::atPath(listWorkspace().path);
    QObject context;
    QEventLoop loop;
    qint64 emissions = 0;
    auto query = [](Session &s) { return s.rawSelect(kListSql); };
    // The callback holds references to loop and emissions. The subscription is declared after them
    // and is therefore destroyed first.
    WatchSubscription sub = db->watch(&context, query, [&](const QList<SqlRow> &rows) {
        benchmark::DoNotOptimize(rows.size());
        ++emissions;
        loop.quit();
    });
    // Quitting a loop that is not yet running has no effect, so this relies on the value being
    // delivered from within exec.
    loop.exec(); // the first value
    qint64 round = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QString status = (++round % 2) ? QStringLiteral("paid") : QStringLiteral("sent");
        auto change = [status](Session &s) {
            s.update(QStringLiteral("invoices"), {{QStringLiteral("status"), status}},
                     Filter::eq(QStringLiteral("id"), qint64(5000)));
        };
        // The returned future is not awaited; the arrival of the new list marks the end of the
        // round.
        db->run(change);
        loop.exec(); // until the new list has arrived on this thread
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // One emission per update gives 21 for 20 iterations, counting the first value.
    state.counters["emissions"] = double(emissions);
    if (g_bareWatchSeconds > 0)
        state.counters["ratio"] = total / double(state.iterations()) / g_bareWatchSeconds;
}

} // namespace

// The order of registration matters: each bare case must run before the layer case that divides by
// its result.
BENCHMARK(BM_BareInsertInvoices)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayerInsertInvoices)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareUpdateAndRequery)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LayerWatchedListReemits)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    // Must exist before the cases run, as they use event loops.
    QCoreApplication app(argc, argv);
    return korvik::benchmarks::runBenchmarks(argc, argv);
}
