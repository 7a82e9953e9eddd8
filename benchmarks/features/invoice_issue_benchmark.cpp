// Issuing 1,000 invoices in a row (the editor's transaction: the draft made and issued) on a
// workspace that already holds 10,000, against the bare SQLite C API in the same run. Meant to
// stay at most 2 times its baseline ("ratio").
// The baseline runs the very statements the service runs, recorded with sqlite3_trace_v2 while
// the same 1,000 documents are issued on a copy of the file: the reads of the numbering, the
// turnover projection and the turnover-book number, and the writes. Each distinct statement
// text is prepared once, as the layer keeps its statements; its values are read back out of
// the expanded text and bound; every result row is stepped and its columns read; one
// BEGIN IMMEDIATE ... COMMIT per document.

#include "core/database/app_database.h"
#include "core/database/connection.h"
#include "core/database/workspace_migrator.h"
#include "features/invoices/application/invoice_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <QCoro/QCoroFuture>

#include "bare_sqlite_row.h"
#include "run_benchmarks.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <ctime>

using namespace korvik;
using namespace korvik::database;

namespace {

constexpr int kStored = 10000;
// KORVIK_BENCH_ISSUED gives a shorter run.
const int kIssued =
    qEnvironmentVariableIsSet("KORVIK_BENCH_ISSUED") ? qEnvironmentVariableIntValue("KORVIK_BENCH_ISSUED") : 1000;
constexpr int kYear = 2025;

DateTime issueDate(int i)
{
    return DateTime::local(kYear, 1 + (i % 12), 1 + (i % 28));
}

invoices::InvoiceContent content(int i)
{
    invoices::InvoiceContent c;
    c.clientId = 1 + (i % 100);
    c.issueDate = issueDate(i);
    c.supplyDate = c.issueDate;
    c.issuePlace = QStringLiteral("Beograd");
    c.paymentTerms = QStringLiteral("15 dana");
    c.paymentAccount = QStringLiteral("160-0000000000001-11");
    for (int k = 0; k < 3; ++k) {
        invoices::InvoiceItemDraft item;
        item.description = QStringLiteral("Konsultantske usluge, stavka %1").arg(k);
        item.unit = QStringLiteral("sat");
        item.unitPriceMinor = 100000 + i;
        item.turnoverKind = invoices::InvoiceTurnoverKind::service;
        c.items.append(item);
    }
    return c;
}

void fill(Session &s)
{
    // Limits far above the data: every issue goes through.
    s.execute(QStringLiteral("INSERT INTO companies (name, city, annual_turnover_limit_minor, "
                             "rolling_turnover_limit_minor) VALUES ('Agencija', 'Beograd', 9000000000000, "
                             "9000000000000)"));
    for (int c = 0; c < 100; ++c)
        s.execute(QStringLiteral("INSERT INTO clients (name, tax_id) VALUES (?, ?)"),
                  {QStringLiteral("Klijent %1 d.o.o.").arg(c), QStringLiteral("1000%1").arg(c)});
    const qint64 first = DateTime::local(kYear - 1, 1, 1).secondsSinceEpoch();
    for (int i = 0; i < kStored; ++i) {
        // The year before and this one, half each.
        const qint64 issued = first + qint64(i) * 6300;
        const int year = QDateTime::fromSecsSinceEpoch(issued).date().year();
        const qint64 total = 300000 + i;
        s.execute(QStringLiteral("INSERT INTO invoices (company_id, client_id, invoice_number, invoice_year, "
                                 "display_number, status, issue_date, supply_date, due_date, total_amount_minor, "
                                 "accounting_amount_rsd_minor, client_name) "
                                 "VALUES (1, ?, ?, ?, ?, 'sent', ?, ?, ?, ?, ?, ?)"),
                  {qint64(i % 100 + 1), qint64(i + 1), qint64(year), QStringLiteral("%1/%2").arg(i + 1).arg(year),
                   issued, issued, issued + 15 * 86400, total, total,
                   QStringLiteral("Klijent %1 d.o.o.").arg(i % 100)});
        const qint64 id = s.connection().lastInsertRowId();
        for (int k = 0; k < 3; ++k)
            s.execute(QStringLiteral("INSERT INTO invoice_items (invoice_id, description, quantity_milli, unit, "
                                     "unit_price_minor, total_amount_minor, sort_order) VALUES (?, ?, 1000, 'sat', ?, "
                                     "?, ?)"),
                      {id, QStringLiteral("Stavka %1").arg(k), qint64(100000), qint64(100000), qint64(k)});
        s.execute(QStringLiteral("INSERT INTO kpo_entries (invoice_id, entry_number, entry_date, document_number, "
                                 "description, amount_minor) VALUES (?, ?, ?, ?, 'Usluge', ?)"),
                  {id, qint64(i + 1), issued, QStringLiteral("%1/%2").arg(i + 1).arg(year), total});
    }
}

// One statement as the layer ran it: its text with "?" and its text with the values written in.
struct Recorded
{
    QByteArray sql;
    QByteArray expanded;
};

bool isTransactionControl(const QByteArray &sql)
{
    static const QList<QByteArray> verbs{"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "END", "--"};
    for (const QByteArray &verb : verbs) {
        if (sql.startsWith(verb))
            return true;
    }
    return false;
}

int record(unsigned, void *context, void *statement, void *)
{
    auto *list = static_cast<QList<Recorded> *>(context);
    auto *stmt = static_cast<sqlite3_stmt *>(statement);
    const QByteArray sql(sqlite3_sql(stmt));
    if (isTransactionControl(sql))
        return 0;
    char *expanded = sqlite3_expanded_sql(stmt);
    list->append({sql, QByteArray(expanded)});
    sqlite3_free(expanded);
    return 0;
}

// A value written in by sqlite3_expanded_sql, read back at `at`: NULL, an integer, a real, a
// quoted text ('' for a quote) or a blob X'..'.
struct Literal
{
    enum Kind { null, integer, real, text } kind = null;
    qint64 integerValue = 0;
    double realValue = 0;
    QByteArray textValue;
};

Literal readLiteral(const QByteArray &s, qsizetype &at)
{
    Literal l;
    if (s.mid(at, 4) == "NULL") {
        at += 4;
        return l;
    }
    if (s.at(at) == '\'') {
        l.kind = Literal::text;
        ++at;
        while (at < s.size()) {
            if (s.at(at) == '\'') {
                if (at + 1 < s.size() && s.at(at + 1) == '\'') {
                    l.textValue.append('\'');
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
            l.textValue.append(s.at(at++));
        }
        return l;
    }
    const qsizetype start = at;
    while (at < s.size() && (std::isdigit(static_cast<unsigned char>(s.at(at))) || s.at(at) == '-' || s.at(at) == '.' ||
                             s.at(at) == 'e' || s.at(at) == 'E' || s.at(at) == '+'))
        ++at;
    const QByteArray number = s.mid(start, at - start);
    if (number.contains('.') || number.contains('e') || number.contains('E')) {
        l.kind = Literal::real;
        l.realValue = number.toDouble();
    } else {
        l.kind = Literal::integer;
        l.integerValue = number.toLongLong();
    }
    return l;
}

// The values of the "?" of `sql`, in order, read out of `expanded` (both texts walked in step;
// quoted parts of the statement itself are copied over unchanged).
QList<Literal> valuesOf(const Recorded &r)
{
    QList<Literal> values;
    qsizetype e = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < r.sql.size(); ++i) {
        const char c = r.sql.at(i);
        if (c == '\'')
            quoted = !quoted;
        if (c == '?' && !quoted) {
            values.append(readLiteral(r.expanded, e));
            // A numbered parameter ("?1") has its digits in the statement only.
            while (i + 1 < r.sql.size() && std::isdigit(static_cast<unsigned char>(r.sql.at(i + 1))))
                ++i;
            continue;
        }
        ++e;
    }
    return values;
}

struct Bare
{
    sqlite3 *db = nullptr;
    QHash<QByteArray, sqlite3_stmt *> prepared;

    explicit Bare(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    }
    ~Bare()
    {
        for (sqlite3_stmt *stmt : std::as_const(prepared))
            sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
    }
    Bare(const Bare &) = delete;
    Bare &operator=(const Bare &) = delete;

    sqlite3_stmt *statement(const QByteArray &sql)
    {
        sqlite3_stmt *&stmt = prepared[sql];
        if (!stmt)
            sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        return stmt;
    }

    qint64 run(const Recorded &r, const QList<Literal> &values)
    {
        sqlite3_stmt *stmt = statement(r.sql);
        for (int p = 0; p < values.size(); ++p) {
            const Literal &v = values.at(p);
            switch (v.kind) {
            case Literal::null:
                sqlite3_bind_null(stmt, p + 1);
                break;
            case Literal::integer:
                sqlite3_bind_int64(stmt, p + 1, v.integerValue);
                break;
            case Literal::real:
                sqlite3_bind_double(stmt, p + 1, v.realValue);
                break;
            case Literal::text:
                sqlite3_bind_text(stmt, p + 1, v.textValue.constData(), int(v.textValue.size()), SQLITE_STATIC);
                break;
            }
        }
        qint64 cells = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QList<SqlValue> row = korvik::benchmarks::readBareRow(stmt);
            cells += row.size();
            benchmark::DoNotOptimize(row.data());
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return cells;
    }

    void document(const QList<Recorded> &statements, const QList<QList<Literal>> &values)
    {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (qsizetype i = 0; i < statements.size(); ++i)
            benchmark::DoNotOptimize(run(statements.at(i), values.at(i)));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

template <typename T> QCoro::Task<T> awaited(QFuture<T> future)
{
    co_return co_await future;
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Files
{
    QTemporaryDir dir;
    QString bare;
    QString layer;
    QList<QList<Recorded>> statements; // per document
    QList<QList<QList<Literal>>> values;

    Files()
    {
        const QString base = dir.filePath(QStringLiteral("base.sqlite"));
        {
            auto connection = Connection::open(base, Connection::Mode::ReadWriteCreate);
            WorkspaceMigrator().open(*connection);
            Session session(*connection);
            session.transaction(fill);
        }
        bare = dir.filePath(QStringLiteral("bare.sqlite"));
        layer = dir.filePath(QStringLiteral("layer.sqlite"));
        const QString traced = dir.filePath(QStringLiteral("traced.sqlite"));
        QFile::copy(base, bare);
        QFile::copy(base, layer);
        QFile::copy(base, traced);

        // The statements of the same 1,000 issues, on a copy of their own.
        auto connection = Connection::open(traced, Connection::Mode::ReadWrite);
        Session session(*connection);
        session.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        const invoices::InvoiceService service(nullptr);
        const DateTime now = DateTime::local(kYear, 12, 30, 12, 0);
        for (int i = 0; i < kIssued; ++i) {
            QList<Recorded> list;
            sqlite3_trace_v2(connection->handle(), SQLITE_TRACE_STMT, record, &list);
            session.transaction([&](Session &s) {
                const qint64 id = service.createDraft(s, content(i).clientId, invoices::InvoiceDocumentKind::invoice,
                                                      invoices::InvoiceMarket::domestic, now);
                service.sendInvoice(s, false, content(i), id, now);
            });
            sqlite3_trace_v2(connection->handle(), 0, nullptr, nullptr);
            QList<QList<Literal>> documentValues;
            for (const Recorded &r : list)
                documentValues.append(valuesOf(r));
            statements.append(list);
            values.append(documentValues);
        }
    }
};

void BM_IssueThousandInvoices(benchmark::State &state)
{
    static Files files;
    double bareSeconds = 0;
    double layerSeconds = 0;
    for (auto _ : state) {
        Bare bare(files.bare);
        auto db = std::shared_ptr<AppDatabase>(AppDatabase::atPath(files.layer));
        const invoices::InvoiceService service(db);
        QCoro::waitFor(awaited(db->run([](Session &s) { return s.rawSelect(QStringLiteral("SELECT 1")).size(); })));
        const DateTime now = DateTime::local(kYear, 12, 30, 12, 0);
        for (int i = 0; i < kIssued; ++i) {
            auto start = Clock::now();
            bare.document(files.statements.at(i), files.values.at(i));
            bareSeconds += since(start);

            start = Clock::now();
            auto work = [&service, i, now](Session &s) {
                const qint64 id = service.createDraft(s, content(i).clientId, invoices::InvoiceDocumentKind::invoice,
                                                      invoices::InvoiceMarket::domestic, now);
                service.sendInvoice(s, false, content(i), id, now);
                return id;
            };
            benchmark::DoNotOptimize(QCoro::waitFor(awaited(db->transaction(std::move(work)))));
            layerSeconds += since(start);
        }
        const qint64 bareCount = [&] {
            sqlite3_stmt *stmt = bare.statement("SELECT COUNT(*) FROM kpo_entries");
            sqlite3_step(stmt);
            const qint64 n = sqlite3_column_int64(stmt, 0);
            sqlite3_reset(stmt);
            return n;
        }();
        state.counters["bare_kpo_rows"] = double(bareCount);
    }
    qint64 statementCount = 0;
    for (const QList<Recorded> &list : files.statements)
        statementCount += list.size();
    state.counters["statements_per_issue"] = double(statementCount) / kIssued;
    state.counters["bare_ms"] = bareSeconds * 1000;
    state.counters["layer_ms"] = layerSeconds * 1000;
    state.counters["ratio"] = layerSeconds / bareSeconds;
}

} // namespace

BENCHMARK(BM_IssueThousandInvoices)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    // Belgrade's days, as in the tests; with TZ set glibc does not read the zone file again at
    // every local conversion.
    qputenv("TZ", "Europe/Belgrade");
    tzset();
    QCoreApplication app(argc, argv);
    return korvik::benchmarks::runBenchmarks(argc, argv);
}
