// The tax periods of six monthly obligations from January 2016, all periods up to May 2025
// generated (678): a catch-up on 05.06.2025 that has nothing to generate, and the decisions'
// watch after one payment, each against the bare SQLite C API doing the same work in the
// same run. The catch-up's baseline: in one transaction the same reads (the unpaid periods,
// the obligations, the decision and reference of each obligation's year, the company) and
// one unique-key lookup per candidate month, every statement prepared once. The watch's
// baseline: the same UPDATE, then the same SELECTs of every obligation's details. The goal
// is at most 1.5 times the bare API: the "ratio" counter of each layer case.

#include "bare_sqlite_row.h"
#include "core/database/app_database.h"
#include "core/database/company_row.h"
#include "core/database/connection.h"
#include "core/database/session.h"
#include "core/database/workspace_migrator.h"
#include "features/taxes/application/tax_service.h"
#include "features/taxes/data/tax_repository.h"
#include "run_benchmarks.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

using namespace korvik;

namespace {

constexpr int kObligations = 6;
// Fixed clock for the set-up, the catch-up and the payments, so the range of periods doesn't move
// with the day of the run. January 2016 to May 2025 is 9 * 12 + 5 = 113 months; times 6
// obligations that gives the 678 periods.
const DateTime kNow = DateTime::local(2025, 6, 5, 10);

// The index goes into the name and the amount (100001 to 100006), so the obligations differ. Each
// has a single decision, for 2016, which the lookups for later years fall back on.
taxes::TaxObligationInput obligation(int index)
{
    taxes::TaxObligationInput input;
    input.name = QStringLiteral("Obaveza %1").arg(index);
    input.validFrom = DateTime::local(2016, 1, 1);
    input.decision.year = 2016;
    input.decision.amountMinor = 100000 + index;
    input.decision.recipient = QStringLiteral("Poreska uprava");
    input.decision.account = QStringLiteral("840-4848-37");
    input.decision.paymentCode = QStringLiteral("253");
    input.decision.model = QStringLiteral("97");
    input.decision.purpose = QStringLiteral("Porez {period}");
    // One reference per year, 3120160001 up to 3120250001, so that the reference lookup of each
    // benchmarked year finds a row.
    for (int year = 2016; year <= 2025; ++year)
        input.decision.references.append({year, QStringLiteral("31") + QString::number(year) + QStringLiteral("0001")});
    input.decision.effectiveFrom = DateTime::local(2016, 1, 1);
    return input;
}

// The database file all cases work on, in a temporary folder that is deleted with this object. The
// connection and session are local to the constructor; each case opens its own access to the file
// by `path`.
struct TaxWorkspace
{
    QTemporaryDir dir;
    QString path;
    TaxWorkspace()
    {
        path = dir.filePath(QStringLiteral("taxes.sqlite"));
        auto connection = database::Connection::open(path, database::Connection::Mode::ReadWriteCreate);
        // Migration comes first: the company row, the obligations and the periods need their
        // tables.
        database::WorkspaceMigrator().open(*connection);
        database::Session session(*connection);
        database::ensureCompanyRow(session);
        for (int i = 1; i <= kObligations; ++i)
            taxes::TaxService::createObligation(session, obligation(i), kNow);
        // Generates the periods during set-up, outside any timing, so that the measured catch-up
        // at the same kNow has nothing left to insert.
        taxes::TaxService::ensureGeneratedPeriods(session, kNow);
    }
};

// Built on the first call, which comes before a case's timed loop, and then shared. Changes
// persist from case to case: a period paid in one is still paid in the next.
TaxWorkspace &workspace()
{
    static TaxWorkspace instance;
    return instance;
}

// A plain SQLite connection for the baselines. Its statements belong to the caller, which
// finalizes them before this object closes the connection.
struct Bare
{
    sqlite3 *db = nullptr;
    Bare()
    {
        // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
        sqlite3_open_v2(workspace().path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // SQLite keeps this setting per connection, so opening the file again doesn't bring it
        // along.
        sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    }
    ~Bare() { sqlite3_close_v2(db); }
    // The persistent flag tells SQLite that the statement will be kept and reused many times,
    // which fits statements prepared once before the loop.
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        return stmt;
    }
};

// Steps to the end and reads each row, so the baseline pays for fetching the values too;
// DoNotOptimize keeps the compiler from dropping the unused result. The reset lets the statement
// run again, and its bindings stay until they are bound anew.
qsizetype readAll(sqlite3_stmt *stmt)
{
    qsizetype rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        benchmark::DoNotOptimize(benchmarks::readBareRow(stmt));
        ++rows;
    }
    sqlite3_reset(stmt);
    return rows;
}

// Mean seconds per iteration, handed from each bare case to its layer case. Zero means the bare
// case has not run, for instance because of a filter, and the layer case then reports no ratio.
double g_bareCatchUp = 0;
double g_bareWatch = 0;

void BM_BareCatchUpWithNothingToDo(benchmark::State &state)
{
    Bare bare;
    sqlite3_stmt *begin = bare.prepare("BEGIN");
    sqlite3_stmt *commit = bare.prepare("COMMIT");
    sqlite3_stmt *unpaid = bare.prepare("SELECT id, obligation_id, obligation_year, obligation_month, purpose FROM "
                                        "tax_periods WHERE status = 'unpaid'");
    sqlite3_stmt *obligations = bare.prepare("SELECT * FROM tax_obligations");
    // Picks the latest decision not after the asked year: for 2025 that is the 2016 decision, the
    // only one there is.
    sqlite3_stmt *decision = bare.prepare("SELECT * FROM tax_decisions WHERE obligation_id = ? AND decision_year <= ? "
                                          "ORDER BY decision_year DESC, entered_at DESC, id DESC LIMIT 1");
    // The decision may be older than the asked year but the reference must match it exactly: 2020
    // goes through the 2016 decision to reference 3120200001.
    sqlite3_stmt *reference = bare.prepare(
        "SELECT r.reference_number FROM tax_references r JOIN tax_decisions d ON d.id = r.decision_id WHERE "
        "d.obligation_id = ? AND d.decision_year <= ? AND r.reference_year = ? ORDER BY d.decision_year DESC, "
        "d.entered_at DESC, d.id DESC LIMIT 1");
    sqlite3_stmt *company = bare.prepare("SELECT name, address, city FROM companies LIMIT 1");
    sqlite3_stmt *exists = bare.prepare(
        "SELECT id FROM tax_periods WHERE obligation_id = ? AND obligation_year = ? AND obligation_month = ?");
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // One transaction around all the reads spares SQLite from taking and releasing its read
        // lock for each statement.
        sqlite3_step(begin);
        sqlite3_reset(begin);
        readAll(unpaid);
        readAll(obligations);
        // Counts on the fresh database having numbered the obligations 1 to 6. The two loops make
        // 60 decision and 60 reference lookups.
        for (qint64 id = 1; id <= kObligations; ++id) {
            for (int year = 2016; year <= 2025; ++year) {
                sqlite3_bind_int64(decision, 1, id);
                sqlite3_bind_int64(decision, 2, year);
                readAll(decision);
                sqlite3_bind_int64(reference, 1, id);
                sqlite3_bind_int64(reference, 2, year);
                sqlite3_bind_int64(reference, 3, year);
                readAll(reference);
            }
        }
        readAll(company);
        // The obligations are read a second time in the same round; leaving this out would make
        // the baseline cheaper and raise the ratio.
        readAll(obligations);
        for (qint64 id = 1; id <= kObligations; ++id) {
            for (int year = 2016; year <= 2025; ++year) {
                // The last year stops at May, which gives 113 lookups per obligation and 678 in
                // all, each finding an existing period.
                for (int month = 1; month <= (year == 2025 ? 5 : 12); ++month) {
                    sqlite3_bind_int64(exists, 1, id);
                    sqlite3_bind_int64(exists, 2, year);
                    sqlite3_bind_int64(exists, 3, month);
                    readAll(exists);
                }
            }
        }
        sqlite3_step(commit);
        sqlite3_reset(commit);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_bareCatchUp = total / double(state.iterations());
    // Finalized here because `bare` closes its connection when the function ends.
    for (sqlite3_stmt *stmt : {begin, commit, unpaid, obligations, decision, reference, company, exists})
        sqlite3_finalize(stmt);
}

// Opening and migrating the connection happen before the loop, so only the catch-up itself is
// timed.
void BM_CatchUpWithNothingToDo(benchmark::State &state)
{
    auto connection = database::Connection::open(workspace().path, database::Connection::Mode::ReadWrite);
    database::WorkspaceMigrator().open(*connection);
    database::Session session(*connection);
    double total = 0;
    int inserted = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        inserted += taxes::TaxService::ensureGeneratedPeriods(session, kNow);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Expected to be 0. Any other value means that periods were still being inserted in the timed
    // loop, and the ratio no longer compares equal work.
    state.counters["inserted"] = inserted;
    if (g_bareCatchUp > 0)
        state.counters["ratio"] = total / double(state.iterations()) / g_bareCatchUp;
}

const char *const kPaySql =
    "UPDATE tax_periods SET status = 'paid', paid_amount_minor = ?, updated_at = ? WHERE id = ?";

void BM_BarePaymentAndDetailsReread(benchmark::State &state)
{
    Bare bare;
    sqlite3_stmt *pay = bare.prepare(kPaySql);
    // Names the four tables but returns no row, since each part has WHERE 0; it adds the cost of
    // running one statement.
    sqlite3_stmt *touch =
        bare.prepare("SELECT id FROM tax_obligations WHERE 0 UNION ALL SELECT id FROM tax_decisions WHERE 0 UNION ALL "
                     "SELECT id FROM tax_references WHERE 0 UNION ALL SELECT id FROM tax_periods WHERE 0");
    sqlite3_stmt *obligations = bare.prepare("SELECT * FROM tax_obligations");
    sqlite3_stmt *one = bare.prepare("SELECT * FROM tax_obligations WHERE id = ?");
    sqlite3_stmt *decisions = bare.prepare(
        "SELECT * FROM tax_decisions WHERE obligation_id = ? ORDER BY decision_year DESC, entered_at DESC, id DESC");
    sqlite3_stmt *references =
        bare.prepare("SELECT r.* FROM tax_references r JOIN tax_decisions d ON d.id = r.decision_id "
                     "WHERE d.obligation_id = ? ORDER BY r.reference_year DESC, r.id");
    sqlite3_stmt *periods = bare.prepare("SELECT * FROM tax_periods WHERE obligation_id = ? ORDER BY "
                                         "obligation_year DESC, obligation_month DESC, id DESC");
    qint64 round = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The amount grows each round (100001, 100002 and so on), so that the UPDATE changes the
        // row every time.
        sqlite3_bind_int64(pay, 1, 100000 + (++round));
        sqlite3_bind_int64(pay, 2, kNow.secondsSinceEpoch());
        sqlite3_bind_int64(pay, 3, 1);
        // No transaction is open, so this step also commits, and the cost of the commit is part of
        // the measured time.
        sqlite3_step(pay);
        sqlite3_reset(pay);
        readAll(touch);
        readAll(obligations);
        for (qint64 id = 1; id <= kObligations; ++id) {
            // All four statements take the obligation's id as their only parameter, which makes 24
            // SELECTs per round.
            for (sqlite3_stmt *stmt : {one, decisions, references, periods}) {
                sqlite3_bind_int64(stmt, 1, id);
                readAll(stmt);
            }
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_bareWatch = total / double(state.iterations());
    for (sqlite3_stmt *stmt : {pay, touch, obligations, one, decisions, references, periods})
        sqlite3_finalize(stmt);
}

// Times the whole way from a payment to the new details: the write, the reread and the delivery to
// this thread.
void BM_WatchDecisionsAfterAPayment(benchmark::State &state)
{
    std::shared_ptr<database::AppDatabase> db = database::AppDatabase::atPath(workspace().path);
    taxes::TaxRepository repository(db);
    QEventLoop loop;
    qsizetype obligations = 0;
    QObject context;
    // The callback has to arrive through the running event loop: quit() has no effect before
    // exec(), which would then wait for another value.
    database::WatchSubscription sub =
        repository.watchDecisions(&context, [&](const QList<taxes::TaxObligationDetails> &all) {
            obligations = all.size();
            loop.quit();
        });
    // Taken before timing starts, or the first round could end on this value instead of the one
    // its payment causes.
    loop.exec(); // the first value
    qint64 round = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const qint64 amount = 100000 + (++round);
        // Captures the amount by value, so the job doesn't depend on a local variable of the loop.
        auto pay = [amount](database::Session &s) {
            taxes::TaxService::markPaid(s, 1, amount, std::nullopt, std::nullopt, kNow);
        };
        db->run(std::move(pay));
        loop.exec(); // until the new details have arrived on this thread
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["obligations"] = double(obligations);
    if (g_bareWatch > 0)
        state.counters["ratio"] = total / double(state.iterations()) / g_bareWatch;
}

} // namespace

// Cases run in the order of registration by default, so each bare case must stand before the layer
// case that divides by its result. The fixed count gives both sides the same 30 rounds.
BENCHMARK(BM_BareCatchUpWithNothingToDo)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_CatchUpWithNothingToDo)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_BarePaymentAndDetailsReread)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_WatchDecisionsAfterAPayment)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char **argv)
{
    // Must exist before the cases run, because the watch case needs an application for its event
    // loop.
    QCoreApplication app(argc, argv);
    return korvik::benchmarks::runBenchmarks(argc, argv);
}
