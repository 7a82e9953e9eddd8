// Issuing one invoice (the editor's transaction: the draft made and issued) into workspaces of
// 1,000, 10,000 and 100,000 stored documents (3 items, 1 payment and 1 turnover-book entry
// each, 400 clients, 5 years), against the essential SQL in the same run, interleaved.
//
// The essential baseline is the bare SQLite C API with the fewest statements that write the
// same rows and make the reads the rules need, in one BEGIN IMMEDIATE ... COMMIT: the company
// row (limits, number format, issuer data), the client row (its snapshot), the highest
// number of the year and the historical documents of the year, the turnover of the days the
// limits judge (the issue day's year and the 12-month windows that hold it), the highest
// turnover-book number of the year; then the invoice row, its 3 items, the turnover-book
// entry and the counter. (Issuing a new draft writes no audit entry: neither does the
// baseline.) Its statements are prepared once, as the layer keeps its own.
//
// Printed per size: the cost of one issue in each ("layer_us", "bare_us"), their "ratio"
// (bound 1.5), the statements one issue runs; at the end the flatness (layer at 100k over
// layer at 1k, bound 1.5). KORVIK_BENCH_ISSUED gives the issues per size (default 300).

#include "core/database/app_database.h"
#include "core/database/connection.h"
#include "core/database/workspace_migrator.h"
#include "features/invoices/application/invoice_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <QCoro/QCoroFuture>

#include "bare_sqlite_row.h"
#include "run_benchmarks.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>

using namespace korvik;
using namespace korvik::database;

namespace {

// Both timing totals are divided by this number, so a value set in the environment must be a
// positive integer. The default of 300 applies only when the variable is absent.
const int kIssued =
    qEnvironmentVariableIsSet("KORVIK_BENCH_ISSUED") ? qEnvironmentVariableIntValue("KORVIK_BENCH_ISSUED") : 300;
// The issuing year is also the last of the stored years: with kYears = 5 the stored documents run
// from 2022 to 2026, so new numbers continue a year that already has documents.
constexpr int kYear = 2026;
constexpr int kYears = 5;
constexpr int kClients = 400;

// Month and day cycle separately, and the day stops at 28 so that it exists in every month. Issue
// 0 falls on 1 January, issue 13 on 14 February and issue 30 on 3 July. The dates do not rise with
// i: issue 12 goes back to 13 January.
DateTime issueDate(int i)
{
    return DateTime::local(kYear, 1 + (i % 12), 1 + (i % 28));
}

// Depends on i alone, so the bare and the layer side issue the same invoice for the same i. Client
// ids run from 1 to kClients and rely on fill() inserting the clients first to last into an empty
// table.
invoices::InvoiceContent content(int i)
{
    invoices::InvoiceContent c;
    c.clientId = 1 + (i % kClients);
    c.issueDate = issueDate(i);
    c.supplyDate = c.issueDate;
    c.issuePlace = QStringLiteral("Beograd");
    c.paymentTerms = QStringLiteral("15 dana");
    c.paymentAccount = QStringLiteral("160-0000000000001-11");
    for (int k = 0; k < 3; ++k) {
        invoices::InvoiceItemDraft item;
        item.description = QStringLiteral("Konsultantske usluge, stavka %1").arg(k);
        item.unit = QStringLiteral("sat");
        // The price moves with i: issue 5 has three items of 100005, which the bare side adds up
        // to 300015.
        item.unitPriceMinor = 100000 + i;
        item.turnoverKind = invoices::InvoiceTurnoverKind::service;
        c.items.append(item);
    }
    return c;
}

// A prepared statement of the bare side, kept for the whole run.
struct Statement
{
    sqlite3_stmt *stmt = nullptr;

    // A statement that does not compile ends the program, since timings taken without it would
    // mean nothing. The length -1 makes SQLite read up to the terminating zero, so sql must be a C
    // string.
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "prepare failed: %s\n%s\n", sqlite3_errmsg(db), sql);
            std::abort();
        }
    }
    // Has to run while the connection is still open; the owners below finalize their statements
    // before they close it.
    ~Statement() { sqlite3_finalize(stmt); }
    // The handle has one owner: a copy would finalize it a second time.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Returns the statement so that binds can be chained. Positions count from 1, and a numbered
    // parameter such as ?5 is bound once however often the SQL repeats it.
    Statement &bind(int at, qint64 v)
    {
        sqlite3_bind_int64(stmt, at, v);
        return *this;
    }
    Statement &bind(int at, const QByteArray &v)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy before returning, which is why callers
        // may pass temporaries. An empty or null QByteArray still has a non-null data pointer, so
        // it is bound as empty text and not as NULL.
        sqlite3_bind_text(stmt, at, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Steps every row, each read into values; returns the rows.
    QList<QList<SqlValue>> rows()
    {
        QList<QList<SqlValue>> out;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.append(korvik::benchmarks::readBareRow(stmt));
        // The reset ends the read and readies the statement for its next use. It leaves the
        // bindings in place, so they are cleared separately and no value leaks into the next
        // execution.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return out;
    }
    // For statements that return no rows: anything but SQLITE_DONE, a broken constraint as much as
    // a returned row, ends the program. The bindings are gone afterwards, so each run needs all
    // its parameters bound anew.
    void run()
    {
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            std::fprintf(stderr, "step failed: %s\n", sqlite3_errmsg(sqlite3_db_handle(stmt)));
            std::abort();
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// Whatever is not an integer counts as 0. The numbering relies on this: MAX over no rows gives
// NULL, hence 0, and the caller's + 1 makes the first number 1.
qint64 integerOf(const SqlValue &v)
{
    return std::holds_alternative<qint64>(v) ? std::get<qint64>(v) : 0;
}

// Whatever is not text, NULL included, becomes an empty array, so a missing address is written
// into a snapshot as empty text.
QByteArray textOf(const SqlValue &v)
{
    return std::holds_alternative<QString>(v) ? std::get<QString>(v).toUtf8() : QByteArray();
}

// Seconds since the epoch of a local midnight, in the zone main() sets before any call. In
// Belgrade 1 July 2026 gives 22:00 UTC of 30 June.
qint64 localMidnight(int year, int month, int day)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    // -1 leaves it to mktime to find out whether summer time holds on that day; a fixed 0 or 1
    // would move the midnights of half the year by an hour.
    t.tm_isdst = -1;
    return qint64(std::mktime(&t));
}

// The workspace: the schema by the program's migrator, the rows by the bare API.
void fill(const QString &path, int stored)
{
    {
        // This connection lives in a block of its own, so it is gone before the bare handle opens
        // the same file.
        auto connection = Connection::open(path, Connection::Mode::ReadWriteCreate);
        WorkspaceMigrator().open(*connection);
    }
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // One transaction for all rows: each document takes six inserts, so 100,000 documents would
    // otherwise mean 600,000 separate commits.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // The limits lie far above the stored turnover (100,000 documents of at most 300,999 each stay
    // near 3e10), so they are not reached. The later statements refer to this row as company 1.
    sqlite3_exec(db,
                 "INSERT INTO companies (name, city, annual_turnover_limit_minor, rolling_turnover_limit_minor) "
                 "VALUES ('Agencija', 'Beograd', 9000000000000000, 9000000000000000)",
                 nullptr, nullptr, nullptr);
    {
        // The inner block finalizes the five statements before the commit and the close below.
        Statement client(db, "INSERT INTO clients (name, tax_id, city) VALUES (?, ?, 'Beograd')");
        for (int c = 0; c < kClients; ++c)
            client.bind(1, QStringLiteral("Klijent %1 d.o.o.").arg(c).toUtf8())
                .bind(2, QByteArray::number(100000000 + c))
                .run();
        // ?5 serves the issue, supply and sent dates, ?6 the due and paid dates, and ?7 both
        // amounts, so eight binds fill the row.
        Statement invoice(db, "INSERT INTO invoices (company_id, client_id, invoice_number, invoice_year, "
                              "display_number, status, issue_date, supply_date, due_date, total_amount_minor, "
                              "accounting_amount_rsd_minor, client_name, is_locked, paid_at, sent_at) "
                              "VALUES (1, ?1, ?2, ?3, ?4, 'paid', ?5, ?5, ?6, ?7, ?7, ?8, 1, ?6, ?5)");
        Statement item(db, "INSERT INTO invoice_items (invoice_id, description, quantity_milli, unit, "
                           "unit_price_minor, total_amount_minor, sort_order) VALUES (?, ?, 1000, 'sat', ?, ?, ?)");
        Statement payment(db, "INSERT INTO payments (invoice_id, paid_on, amount_minor) VALUES (?, ?, ?)");
        Statement kpo(db, "INSERT INTO kpo_entries (invoice_id, entry_number, entry_date, document_number, "
                          "description, amount_minor) VALUES (?, ?, ?, ?, 'Usluge', ?)");
        // Spread evenly over the five years up to the issuing year's end, on local midnights.
        const int perYear = (stored + kYears - 1) / kYears;
        // perYear is rounded up so that i / perYear stays below kYears when the count does not
        // divide evenly: 1,000 documents give 200 a year, 1,001 give 201 with a shorter last year.
        QMap<int, int> numberOfYear;
        for (int i = 0; i < stored; ++i) {
            const int year = kYear - kYears + 1 + i / perYear;
            // Runs from 0 to 359, which keeps the month within 1 to 12 and the day within 1 to 28.
            // With 1,000 stored, i = 250 is document 50 of 2023: 50 * 360 / 200 = 90, so month 4
            // and day 1 + 90 % 28 = 7, that is 7 April.
            const int dayOfYear = int(qint64(i % perYear) * 360 / perYear);
            const qint64 issued = localMidnight(year, 1 + dayOfYear / 30, 1 + dayOfYear % 28);
            // A new year's entry starts at 0, so numbers run from 1 without gaps within each year.
            // The turnover-book entry takes the same number.
            const int number = ++numberOfYear[year];
            const qint64 total = 300000 + i % 1000;
            const QByteArray display = QByteArray::number(number) + '/' + QByteArray::number(year);
            invoice.bind(1, qint64(i % kClients + 1))
                .bind(2, number)
                .bind(3, year)
                .bind(4, display)
                .bind(5, issued)
                .bind(6, issued + 15 * 86400)
                .bind(7, total)
                .bind(8, QStringLiteral("Klijent %1 d.o.o.").arg(i % kClients).toUtf8())
                .run();
            // Must be read before the items go in, since each of their inserts replaces the last
            // row id.
            const qint64 id = sqlite3_last_insert_rowid(db);
            for (int k = 0; k < 3; ++k)
                item.bind(1, id)
                    .bind(2, QByteArray("Stavka ") + QByteArray::number(k))
                    .bind(3, 100000)
                    .bind(4, 100000)
                    .bind(5, k)
                    .run();
            payment.bind(1, id).bind(2, issued + 10 * 86400).bind(3, total).run();
            kpo.bind(1, id).bind(2, number).bind(3, issued).bind(4, display).bind(5, total).run();
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Gathers the planner's statistics once the tables are full. They are stored in the database
    // file, so every copy of it is planned with the same figures.
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    // The caller copies only the main file, so the connection has to be closed first; if the
    // database is in WAL mode, closing its last connection brings the log into that file.
    sqlite3_close_v2(db);
}

// The essential issue on the bare API.
struct Bare
{
    sqlite3 *db = nullptr;
    // Statements are held by pointer because they can be prepared only once db is open, in the
    // constructor's body.
    std::unique_ptr<Statement> company, client, highest, historical, turnover, kpoHighest, invoice, item, kpo, counter;

    explicit Bare(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        // SQLite keeps this setting per connection, so it must be given here for the inserts to
        // pay for the lookups of their parent rows.
        sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        // Columns 1 to 8, name to email, are copied by position into ?9 to ?16 of the invoice
        // insert. Their order must match the issuer columns there.
        company = std::make_unique<Statement>(
            db, "SELECT id, name, address, city, postal_code, tax_id, registration_number, phone, email, "
                "annual_turnover_limit_minor, rolling_turnover_limit_minor, annual_limit_behavior, "
                "rolling_limit_behavior, invoice_number_prefix, invoice_number_digits, invoice_year_digits, "
                "default_payment_terms FROM companies");
        // Here too columns 1 to 8 go by position, into ?17 to ?24, the client columns of the
        // invoice insert.
        client = std::make_unique<Statement>(db, "SELECT id, name, address, city, postal_code, tax_id, "
                                                 "registration_number, country, email FROM clients WHERE id = ?");
        highest = std::make_unique<Statement>(
            db, "SELECT MAX(invoice_number) FROM invoices WHERE company_id = ? AND document_kind = 'invoice' AND "
                "is_historical = 0 AND invoice_year = ? AND invoice_number IS NOT NULL");
        historical = std::make_unique<Statement>(
            db, "SELECT invoice_number, display_number FROM invoices WHERE company_id = ? AND document_kind = "
                "'invoice' AND is_historical = 1 AND issue_date >= ? AND issue_date < ?");
        turnover = std::make_unique<Statement>(
            db, "SELECT invoices.issue_date, kpo_entries.amount_minor, invoices.include_in_annual_limit, "
                "invoices.include_in_rolling_limit FROM invoices JOIN kpo_entries ON kpo_entries.invoice_id = "
                "invoices.id WHERE invoices.issue_date >= ? AND invoices.issue_date < ? AND kpo_entries.is_voided = "
                "0 AND invoices.document_kind = 'invoice' AND invoices.status IN ('sent', 'paid')");
        // Entry dates are local midnights, which in Belgrade lie on the previous day in UTC.
        // Twelve hours are added before the year is taken: 1 January 2026 is stored as 23:00 UTC
        // of 31 December 2025, and the shift moves it to 11:00 of 1 January, so it counts in 2026.
        kpoHighest = std::make_unique<Statement>(
            db, "SELECT MAX(entry_number) FROM kpo_entries WHERE CAST(strftime('%Y', entry_date + 43200, "
                "'unixepoch') AS INTEGER) = ?");
        // ?1 to ?8 are the invoice's own values, ?9 to ?24 the two snapshots, and ?25 the one
        // moment used for sent, created and updated. A column added in the middle means
        // renumbering these and the binds in issue().
        invoice = std::make_unique<Statement>(
            db, "INSERT INTO invoices (company_id, client_id, invoice_number, invoice_year, display_number, status, "
                "document_kind, market, currency, invoice_type, turnover_kind, issue_date, supply_date, due_date, "
                "due_days, payment_terms, issue_place, payment_account, total_amount_minor, "
                "accounting_amount_rsd_minor, exchange_rate_scaled, exchange_rate_source, issuer_name, "
                "issuer_address, issuer_city, issuer_postal_code, issuer_tax_id, issuer_registration_number, "
                "issuer_phone, issuer_email, client_name, client_address, client_city, client_postal_code, "
                "client_tax_id, client_registration_number, client_country, client_email, sent_at, created_at, "
                "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 'sent', 'invoice', 'domestic', 'RSD', 'detailed', "
                "'service', ?6, ?6, ?7, 15, '15 dana', 'Beograd', '160-0000000000001-11', ?8, ?8, 1000000, "
                "'domestic', ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, "
                "?25, ?25)");
        item = std::make_unique<Statement>(
            db, "INSERT INTO invoice_items (turnover_kind, invoice_id, description, quantity_milli, unit, "
                "unit_price_minor, total_amount_minor, sort_order) VALUES ('service', ?, ?, 1000, 'sat', ?, ?, ?)");
        kpo = std::make_unique<Statement>(
            db, "INSERT INTO kpo_entries (product_amount_minor, invoice_id, entry_number, entry_date, "
                "document_number, description, amount_minor) VALUES (0, ?, ?, ?, ?, ?, ?)");
        counter = std::make_unique<Statement>(
            db, "UPDATE companies SET next_invoice_number = ?, invoice_number_year = ?, updated_at = ? WHERE id = ?");
    }
    ~Bare()
    {
        // Members are destroyed only after this body has run, which would be after the close, so
        // the statements are released by hand first. A new statement member needs its reset here
        // as well.
        company.reset();
        client.reset();
        highest.reset();
        historical.reset();
        turnover.reset();
        kpoHighest.reset();
        invoice.reset();
        item.reset();
        kpo.reset();
        counter.reset();
        sqlite3_close_v2(db);
    }
    Bare(const Bare &) = delete;
    Bare &operator=(const Bare &) = delete;

    // All reads come before the first write, inside one transaction. The content is built within
    // the measured time, as it is on the layer side.
    void issue(int i, qint64 now)
    {
        const invoices::InvoiceContent c = content(i);
        const QDate day = issueDate(i).toQDateTime().date();
        const int year = day.year();
        // IMMEDIATE takes the write lock at once, so no other writer can use up the number between
        // the MAX read and the insert.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // Needs a company row, which fill() provides; first() must not be called on an empty list.
        const QList<SqlValue> companyRow = company->rows().first();
        const QList<QList<SqlValue>> clientRows = client->bind(1, *c.clientId).rows();
        // An unknown client gives nine default values, one per selected column, so the snapshot
        // below becomes empty text.
        const QList<SqlValue> clientRow = clientRows.isEmpty() ? QList<SqlValue>(9) : clientRows.first();
        // If the year's highest number is 200, this invoice gets 201; a year without invoices
        // starts at 1.
        const qint64 number = integerOf(highest->bind(1, 1).bind(2, year).rows().first().first()) + 1;
        // The rows are fetched for their cost alone. The range takes in 1 January and stops before
        // the next one, so no document falls into two years.
        benchmark::DoNotOptimize(historical->bind(1, 1)
                                     .bind(2, localMidnight(year, 1, 1))
                                     .bind(3, localMidnight(year + 1, 1, 1))
                                     .rows()
                                     .size());
        // The days the limits judge: from the window's start (or the year's) to a year after the day.
        const qint64 from = localMidnight(year - 1, day.month(), day.day());
        // The end is exclusive and lies two days past the same date a year later: for 15 March
        // 2026 the rows read run from 15 March 2025 up to, but without, 17 March 2027.
        const qint64 to = localMidnight(year + 1, day.month(), day.day()) + 2 * 86400;
        std::map<qint64, qint64> annual;
        std::map<qint64, qint64> rolling;
        // Adds up the amounts per issue date, separately for the two limits; a document whose flag
        // is 0 is left out of that limit's sum only.
        for (const QList<SqlValue> &row : turnover->bind(1, from).bind(2, to).rows()) {
            if (integerOf(row.at(2)))
                annual[integerOf(row.at(0))] += integerOf(row.at(1));
            if (integerOf(row.at(3)))
                rolling[integerOf(row.at(0))] += integerOf(row.at(1));
        }
        benchmark::DoNotOptimize(annual.size() + rolling.size());
        const qint64 kpoNumber = integerOf(kpoHighest->bind(1, year).rows().first().first()) + 1;

        qint64 total = 0;
        // Unit prices can be added as they are because the item insert below fixes the quantity at
        // 1000 thousandths, that is one piece.
        for (const invoices::InvoiceItemDraft &line : c.items)
            total += line.unitPriceMinor;
        const qint64 issued = issueDate(i).secondsSinceEpoch();
        const QByteArray display = QByteArray::number(number) + '/' + QByteArray::number(year);
        invoice->bind(1, 1).bind(2, *c.clientId).bind(3, number).bind(4, year).bind(5, display).bind(6, issued);
        invoice->bind(7, issued + 15 * 86400).bind(8, total);
        // The issuer's and the client's snapshots, as the two reads above list them.
        for (int k = 0; k < 8; ++k)
            invoice->bind(9 + k, textOf(companyRow.value(1 + k)));
        for (int k = 0; k < 8; ++k)
            invoice->bind(17 + k, textOf(clientRow.value(1 + k)));
        // Runs only now that all 25 parameters are set: the previous run cleared them, and one
        // left out would be stored as NULL.
        invoice->bind(25, now).run();
        // Taken before the item inserts change it; the items and the turnover-book entry both
        // refer to this id.
        const qint64 id = sqlite3_last_insert_rowid(db);
        QByteArray description = QByteArrayLiteral("Faktura ") + display;
        for (qsizetype k = 0; k < c.items.size(); ++k) {
            const invoices::InvoiceItemDraft &line = c.items.at(k);
            item->bind(1, id)
                .bind(2, line.description.toUtf8())
                .bind(3, line.unitPriceMinor)
                .bind(4, line.unitPriceMinor)
                .bind(5, k)
                .run();
        }
        // For issue 5 under number 206 the text is "Faktura 206/2026 - Klijent 5 d.o.o. -
        // Konsultantske usluge, stavka 0".
        description += " - " + textOf(clientRow.value(1)) + " - " + c.items.first().description.toUtf8();
        kpo->bind(1, id)
            .bind(2, kpoNumber)
            .bind(3, localMidnight(year, day.month(), day.day()))
            .bind(4, display)
            .bind(5, description)
            .bind(6, total)
            .run();
        // Stores the number after the one just used, 202 after 201. The bare side does not read it
        // back; it takes its number from MAX each time.
        counter->bind(1, number + 1).bind(2, year).bind(3, now).bind(4, 1).run();
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

// Turns a QFuture into the coroutine task that QCoro::waitFor is given below. The future is taken
// by value so that it lives in the coroutine's frame while the task is suspended.
template <typename T> QCoro::Task<T> awaited(QFuture<T> future)
{
    co_return co_await future;
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts the statements SQLite starts, leaving out transaction control and the statements
// of triggers (which SQLite reports under their top-level statement's text).
int countStatement(unsigned, void *context, void *statement, void *text)
{
    const char *expanded = static_cast<const char *>(text);
    // A text that begins with "--" is how SQLite announces work done by a trigger.
    if (expanded && expanded[0] == '-' && expanded[1] == '-')
        return 0;
    const QByteArray sql(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
    // Compares upper-case prefixes, so transaction control written in lower case would be counted.
    for (const char *verb : {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "END"}) {
        if (sql.startsWith(verb))
            return 0;
    }
    // The context is the caller's int, which must outlive the trace.
    ++*static_cast<int *>(context);
    return 0;
}

// Outlives the single benchmark runs, so main() can compare the sizes once all are done.
QMap<int, double> &layerMicrosBySize()
{
    static QMap<int, double> bySize;
    return bySize;
}

void BM_IssueOneInvoice(benchmark::State &state)
{
    const int stored = int(state.range(0));
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("base.sqlite"));
    // Filled once and then copied, so both sides start from identical files and neither meets the
    // other's invoices. The counting gets a third copy and leaves the measured ones untouched.
    fill(base, stored);
    const QString barePath = dir.filePath(QStringLiteral("bare.sqlite"));
    const QString layerPath = dir.filePath(QStringLiteral("layer.sqlite"));
    const QString tracedPath = dir.filePath(QStringLiteral("traced.sqlite"));
    QFile::copy(base, barePath);
    QFile::copy(base, layerPath);
    QFile::copy(base, tracedPath);
    // One fixed moment for both sides, later than every issue date, the last of which is 28
    // December.
    const DateTime now = DateTime::local(kYear, 12, 30, 12, 0);

    // The statements of a few issues, counted on a copy of their own.
    int statements = 0;
    constexpr int kCounted = 10;
    {
        auto connection = Connection::open(tracedPath, Connection::Mode::ReadWrite);
        Session session(*connection);
        session.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        // No database is handed over here: the calls below get the session directly.
        const invoices::InvoiceService service(nullptr);
        sqlite3_trace_v2(connection->handle(), SQLITE_TRACE_STMT, countStatement, &statements);
        for (int i = 0; i < kCounted; ++i) {
            session.transaction([&](Session &s) {
                const qint64 id = service.createDraft(s, content(i).clientId, invoices::InvoiceDocumentKind::invoice,
                                                      invoices::InvoiceMarket::domestic, now);
                service.sendInvoice(s, false, content(i), id, now);
            });
        }
        // An empty mask ends the trace before the connection closes.
        sqlite3_trace_v2(connection->handle(), 0, nullptr, nullptr);
    }

    double bareSeconds = 0;
    double layerSeconds = 0;
    // The totals below are divided by kIssued and not by the iterations, which is right only with
    // the single iteration registered below. Opening both sides happens inside the loop but
    // outside the summed times.
    for (auto _ : state) {
        Bare bare(barePath);
        auto db = std::shared_ptr<AppDatabase>(AppDatabase::atPath(layerPath));
        const invoices::InvoiceService service(db);
        // A first round trip before the clock starts, so the cost of the first use of the database
        // does not fall on issue 0.
        QCoro::waitFor(awaited(db->run([](Session &s) { return s.rawSelect(QStringLiteral("SELECT 1")).size(); })));
        const auto layerIssue = [&](int i) {
            // The service is captured by reference, which holds because layerIssue waits for the
            // transaction to end before it returns.
            auto work = [&service, i, now](Session &s) {
                const qint64 id = service.createDraft(s, content(i).clientId, invoices::InvoiceDocumentKind::invoice,
                                                      invoices::InvoiceMarket::domestic, now);
                service.sendInvoice(s, false, content(i), id, now);
                return id;
            };
            benchmark::DoNotOptimize(QCoro::waitFor(awaited(db->transaction(std::move(work)))));
        };
        // Interleaved, each side first every other time.
        for (int i = 0; i < kIssued; ++i) {
            for (int side = 0; side < 2; ++side) {
                // For i = 0 side 0 is the bare one; for i = 1 side 0 is the layer. Each side still
                // issues every i exactly once.
                const bool bareNow = (side == 0) == (i % 2 == 0);
                const auto start = Clock::now();
                if (bareNow)
                    bare.issue(i, now.secondsSinceEpoch());
                else
                    layerIssue(i);
                (bareNow ? bareSeconds : layerSeconds) += since(start);
            }
        }
    }
    const double layerMicros = layerSeconds * 1e6 / kIssued;
    layerMicrosBySize().insert(stored, layerMicros);
    state.counters["stored"] = stored;
    state.counters["statements_per_issue"] = double(statements) / kCounted;
    state.counters["bare_us"] = bareSeconds * 1e6 / kIssued;
    state.counters["layer_us"] = layerMicros;
    state.counters["ratio"] = layerSeconds / bareSeconds;
}

} // namespace

// One iteration per size, since each already adds kIssued invoices to the files.
BENCHMARK(BM_IssueOneInvoice)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1000)->Arg(10000)->Arg(100000);

int main(int argc, char **argv)
{
    // Belgrade's days, as in the tests; with TZ set glibc does not read the zone file again at
    // every local conversion.
    qputenv("TZ", "Europe/Belgrade");
    // Makes the C library take up the zone just set, before any local midnight is computed.
    tzset();
    QCoreApplication app(argc, argv);
    const int code = korvik::benchmarks::runBenchmarks(argc, argv);
    const QMap<int, double> &bySize = layerMicrosBySize();
    // A run narrowed by a benchmark filter may lack one of the two sizes; the flatness is then
    // left out. For example, 600 us at 1k and 750 us at 100k print 1.25.
    if (bySize.contains(1000) && bySize.contains(100000))
        std::printf("flatness (layer at 100k / layer at 1k): %.2f (bound 1.5)\n",
                    bySize.value(100000) / bySize.value(1000));
    return code;
}
