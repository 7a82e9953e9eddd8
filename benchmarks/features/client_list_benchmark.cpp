// The watched client list of the "Klijenti" page with 5,000 partners: one edit (an UPDATE of
// one client's name), the list re-emitted by the repository's watch and filtered by a search
// text, against the bare SQLite C API doing the same in the same run: the same UPDATE, then
// the same SELECT text prepared once, stepped to the end with every column read into a C++
// value (texts as QString) and the same search filter over the values. The goal is at most
// 2 times the bare API: the "ratio" counter of the layer case says how it fares.

#include "core/database/app_database.h"
#include "core/database/connection.h"
#include "core/database/rows/client.h"
#include "core/database/statement_text.h"
#include "core/database/workspace_migrator.h"
#include "features/clients/data/client_repository.h"
#include "features/clients/domain/client_rules.h"
#include "run_benchmarks.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <QCoro/QCoroFuture>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

using namespace korvik;
using database::Client;

namespace {

constexpr int kClients = 5000;
constexpr qint64 kEditedId = 2500;
const QString kSearch = QStringLiteral("novi sad");

// The statement the list's watch runs, as the layer writes it.
QString listSql()
{
    database::SelectQuery query = database::SelectQuery::from(QStringLiteral("clients"));
    query.orderBy(QStringLiteral("name")).orderBy(QStringLiteral("id"));
    QList<database::SqlValue> params;
    return database::selectStatement(query, params);
}

const QString kUpdateSql = QStringLiteral("UPDATE \"clients\" SET \"name\" = ? WHERE \"id\" = ?");

QString editedName(qint64 round)
{
    return QStringLiteral("Klijent izmena %1 d.o.o.").arg(round);
}

// One workspace with 5,000 partners, shared by the two cases.
struct ListWorkspace
{
    QTemporaryDir dir;
    QString path;
    ListWorkspace()
    {
        path = dir.filePath(QStringLiteral("clients.sqlite"));
        auto connection = database::Connection::open(path, database::Connection::Mode::ReadWriteCreate);
        database::WorkspaceMigrator().open(*connection);
        database::Session session(*connection);
        const QStringList cities{QStringLiteral("Beograd"), QStringLiteral("Novi Sad"), QStringLiteral("Niš"),
                                 QStringLiteral("Kragujevac"), QStringLiteral("Subotica")};
        auto fill = [&cities](database::Session &s) {
            for (int i = 0; i < kClients; ++i) {
                const auto companion = database::ClientsCompanion::insert(
                    QStringLiteral("Klijent %1 d.o.o.").arg(i, 4, 10, QLatin1Char('0')),
                    {.taxId = std::optional<QString>(QString::number(100000000 + i)),
                     .registrationNumber = std::optional<QString>(QString::number(20000000 + i)),
                     .address = std::optional<QString>(QStringLiteral("Ulica %1").arg(i)),
                     .city = std::optional<QString>(cities.at(i % cities.size())),
                     .postalCode = std::optional<QString>(QStringLiteral("11000")),
                     .email = std::optional<QString>(QStringLiteral("klijent%1@primer.rs").arg(i))});
                s.insert(QStringLiteral("clients"), companion.toColumns());
            }
        };
        session.transaction(fill);
    }
};

ListWorkspace &listWorkspace()
{
    static ListWorkspace workspace;
    return workspace;
}

std::optional<QString> optionalText(sqlite3_stmt *stmt, int column)
{
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

QString text(sqlite3_stmt *stmt, int column)
{
    return optionalText(stmt, column).value_or(QString());
}

// Every column of every row into a Client, by position (the table's column order).
QList<Client> readBare(sqlite3_stmt *stmt)
{
    QList<Client> clients;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Client client;
        client.partnerRole = text(stmt, 0);
        client.id = sqlite3_column_int64(stmt, 1);
        client.name = text(stmt, 2);
        client.taxId = optionalText(stmt, 3);
        client.registrationNumber = optionalText(stmt, 4);
        client.address = optionalText(stmt, 5);
        client.city = optionalText(stmt, 6);
        client.postalCode = optionalText(stmt, 7);
        client.email = optionalText(stmt, 8);
        client.representative = optionalText(stmt, 9);
        client.phone = optionalText(stmt, 10);
        client.market = text(stmt, 11);
        client.country = optionalText(stmt, 12);
        client.createdAt = DateTime::fromSecondsSinceEpoch(sqlite3_column_int64(stmt, 13));
        client.updatedAt = DateTime::fromSecondsSinceEpoch(sqlite3_column_int64(stmt, 14));
        clients.append(std::move(client));
    }
    sqlite3_reset(stmt);
    return clients;
}

double g_bareSeconds = 0;

void BM_BareEditRequeryFilter(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(listWorkspace().path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    auto prepare = [db](const QString &sql) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        return stmt;
    };
    sqlite3_stmt *update = prepare(kUpdateSql);
    sqlite3_stmt *list = prepare(listSql());
    benchmark::DoNotOptimize(readBare(list).size());
    qint64 round = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QByteArray name = editedName(++round).toUtf8();
        sqlite3_bind_text(update, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, kEditedId);
        sqlite3_step(update);
        sqlite3_reset(update);
        const QList<Client> shown = clients::filterClients(readBare(list), kSearch);
        benchmark::DoNotOptimize(shown.size());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_bareSeconds = total / double(state.iterations());
    sqlite3_finalize(update);
    sqlite3_finalize(list);
    sqlite3_close_v2(db);
}

void BM_WatchedClientListReemits(benchmark::State &state)
{
    auto db = database::AppDatabase::atPath(listWorkspace().path);
    clients::ClientRepository repository(std::shared_ptr<database::AppDatabase>(db.get(), [](auto *) {}));
    QEventLoop loop;
    qsizetype shown = 0;
    qint64 emissions = 0;
    database::WatchSubscription sub = repository.watchPartners([&](const QList<Client> &partners) {
        shown = clients::filterClients(partners, kSearch).size();
        ++emissions;
        loop.quit();
    });
    loop.exec(); // the first value
    qint64 round = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QString name = editedName(++round);
        auto edit = [name](database::Session &s) { s.execute(kUpdateSql, {name, kEditedId}); };
        db->run(std::move(edit));
        loop.exec(); // until the new list has arrived and been filtered on this thread
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    benchmark::DoNotOptimize(shown);
    state.counters["emissions"] = double(emissions);
    state.counters["shown"] = double(shown);
    if (g_bareSeconds > 0)
        state.counters["ratio"] = total / double(state.iterations()) / g_bareSeconds;
}

} // namespace

BENCHMARK(BM_BareEditRequeryFilter)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_WatchedClientListReemits)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return korvik::benchmarks::runBenchmarks(argc, argv);
}
