// What the integrity check costs when a workspace opens: a current-version file with 10,000
// invoices (3 items, a turnover-book entry and a payment each) opened as the database
// worker opens it, against the opening as it was before any check (read the version, look
// at the turnover-book index, switch foreign keys on). The "ratio" counter is the first
// over the second. The check is measured alone too, beside the quick check it replaced
// (which compares no index with its table), and in the upgrade of the same workspace as
// version 36 left it, which runs it before the upgrade and again before the commit (its one
// step adds a table, so the two checks are nearly all of it).
// The file is in the page cache from the second iteration on, as it is when the program
// opens the workspace it just closed; a cold disk adds its read time to both.

#include "core/database/connection.h"
#include "core/database/migrations/workspace_upgrade.h"
#include "core/database/schema/schema_makers.h"
#include "core/database/session.h"
#include "core/database/workspace_migrator.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace korvik::database;

namespace {

constexpr int kInvoices = 10000;
constexpr int kItemsPerInvoice = 3;

struct LargeWorkspace
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("korvik_app.sqlite"));

    LargeWorkspace()
    {
        auto connection = Connection::open(path, Connection::Mode::ReadWriteCreate);
        WorkspaceMigrator(migrations::workspaceUpgradeSteps()).open(*connection);
        Session session(*connection);
        auto fill = [](Session &s) {
            s.execute(QStringLiteral("INSERT INTO companies (name) VALUES ('Agencija')"));
            for (int i = 0; i < kInvoices; ++i) {
                const qint64 date = 1735686000 + qint64(i) * 3600;
                const qint64 id = s.insert(
                    QStringLiteral("invoices"),
                    {{QStringLiteral("company_id"), qint64(1)},
                     {QStringLiteral("invoice_number"), qint64(i + 1)},
                     {QStringLiteral("invoice_year"), qint64(2025)},
                     {QStringLiteral("display_number"), QStringLiteral("%1/2025").arg(i + 1)},
                     {QStringLiteral("status"), QStringLiteral("paid")},
                     {QStringLiteral("issue_date"), date},
                     {QStringLiteral("supply_date"), date},
                     {QStringLiteral("due_date"), date + 15 * 86400},
                     {QStringLiteral("total_amount_minor"), qint64(300000 + i)},
                     {QStringLiteral("client_name"), QStringLiteral("Klijent %1 d.o.o.").arg(i % 97)},
                     {QStringLiteral("note"), QStringLiteral("Plaćanje po računu, poziv na broj %1.").arg(i)}});
                for (int k = 0; k < kItemsPerInvoice; ++k)
                    s.insert(QStringLiteral("invoice_items"),
                             {{QStringLiteral("invoice_id"), id},
                              {QStringLiteral("description"), QStringLiteral("Konsultantske usluge, stavka %1").arg(k)},
                              {QStringLiteral("quantity_milli"), qint64(1000)},
                              {QStringLiteral("unit"), QStringLiteral("sat")},
                              {QStringLiteral("unit_price_minor"), qint64(100000)},
                              {QStringLiteral("total_amount_minor"), qint64(100000)},
                              {QStringLiteral("sort_order"), qint64(k)}});
                s.insert(QStringLiteral("kpo_entries"), {{QStringLiteral("invoice_id"), id},
                                                         {QStringLiteral("entry_number"), qint64(i + 1)},
                                                         {QStringLiteral("entry_date"), date},
                                                         {QStringLiteral("document_number"), QString::number(i + 1)},
                                                         {QStringLiteral("description"), QStringLiteral("Usluge")},
                                                         {QStringLiteral("amount_minor"), qint64(300000 + i)}});
                s.insert(QStringLiteral("payments"), {{QStringLiteral("invoice_id"), id},
                                                      {QStringLiteral("amount_minor"), qint64(300000 + i)},
                                                      {QStringLiteral("paid_on"), date + 86400}});
            }
        };
        session.transaction(fill);
    }
};

LargeWorkspace &largeWorkspace()
{
    static LargeWorkspace workspace;
    return workspace;
}

double g_baselineSeconds = 0;

void BM_OpeningWithoutTheCheck(benchmark::State &state)
{
    const QString path = largeWorkspace().path;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto connection = Connection::open(path, Connection::Mode::ReadWrite);
        benchmark::DoNotOptimize(readStoredVersion(*connection));
        Session session(*connection);
        benchmark::DoNotOptimize(schema::mendKpoYearNumberIndex(session));
        session.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_baselineSeconds = total / double(state.iterations());
}

void BM_IntegrityCheckAlone(benchmark::State &state)
{
    const QString path = largeWorkspace().path;
    for (auto _ : state) {
        auto connection = Connection::open(path, Connection::Mode::ReadWrite);
        requireIntact(*connection);
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
}

void BM_QuickCheckForComparison(benchmark::State &state)
{
    const QString path = largeWorkspace().path;
    for (auto _ : state) {
        auto connection = Connection::open(path, Connection::Mode::ReadWrite);
        benchmark::DoNotOptimize(connection->query(QStringLiteral("PRAGMA quick_check(1)")));
    }
}

// The large workspace without the table version 37 added, stored as version 36.
QByteArray olderWorkspaceBytes()
{
    static const QByteArray bytes = [] {
        const LargeWorkspace &large = largeWorkspace();
        const QString path = large.dir.filePath(QStringLiteral("older.sqlite"));
        QFile::remove(path);
        QFile::copy(large.path, path);
        {
            auto connection = Connection::open(path, Connection::Mode::ReadWrite);
            connection->execute(QStringLiteral("DROP TABLE sef_sync_ledgers"));
            connection->setUserVersion(36);
            connection->execute(QStringLiteral("VACUUM"));
        }
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return bytes;
}

void BM_UpgradingAnOlderWorkspace(benchmark::State &state)
{
    const QString path = largeWorkspace().dir.filePath(QStringLiteral("upgraded.sqlite"));
    const QByteArray older = olderWorkspaceBytes();
    const WorkspaceMigrator migrator(migrations::workspaceUpgradeSteps());
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(older) != older.size())
                state.SkipWithError("the older workspace could not be written");
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto connection = Connection::open(path, Connection::Mode::ReadWrite);
        const OpenReport report = migrator.open(*connection);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!report.upgraded)
            state.SkipWithError("the older workspace was not upgraded");
    }
    if (g_baselineSeconds > 0)
        state.counters["ratio"] = total / double(state.iterations()) / g_baselineSeconds;
}

void BM_OpeningACurrentWorkspace(benchmark::State &state)
{
    const QString path = largeWorkspace().path;
    const WorkspaceMigrator migrator(migrations::workspaceUpgradeSteps());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto connection = Connection::open(path, Connection::Mode::ReadWrite);
        benchmark::DoNotOptimize(migrator.open(*connection));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (g_baselineSeconds > 0)
        state.counters["ratio"] = total / double(state.iterations()) / g_baselineSeconds;
}

} // namespace

BENCHMARK(BM_OpeningWithoutTheCheck)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_IntegrityCheckAlone)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_QuickCheckForComparison)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_OpeningACurrentWorkspace)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_UpgradingAnOlderWorkspace)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
