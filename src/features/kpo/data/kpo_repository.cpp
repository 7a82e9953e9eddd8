/*
 * Runs the queries behind the turnover book: a year's book and the year list as watches, and the
 * rows of a period as a single read. Book and period share one path: readRows() fetches the
 * entries joined with their documents, and orderedBookRows() arranges them by the order code from
 * the company row. The two differ in when they read that row: a watch keeps the one from its first
 * run, while a period read fetches it on each call.
 */
#include "features/kpo/data/kpo_repository.h"

#include "core/database/rows/company.h"
#include "core/database/rows/invoice.h"
#include "core/database/rows/kpo_entry.h"
#include "core/errors/errors.h"
#include "core/platform/clock.h"
#include "features/invoices/domain/calendar_days.h"
#include "features/kpo/domain/kpo_order.h"

#include <algorithm>
#include <optional>

namespace korvik::kpo {

using database::Filter;
using database::SelectQuery;
using database::Session;
using database::SqlRow;

namespace {

const QString kEntries = QStringLiteral("kpo_entries");
const QString kInvoices = QStringLiteral("invoices");

// The table may hold one company or none. With more than one there is no telling whose book this
// is, so it throws instead of picking a row.
std::optional<database::Company> readCompany(Session &session)
{
    const QList<SqlRow> rows = session.select(SelectQuery::from(QStringLiteral("companies")));
    if (rows.size() > 1)
        throw StateError(QStringLiteral("Identitet agencije nije jednoznačan."));
    if (rows.isEmpty())
        return std::nullopt;
    return database::Company::fromSqlRow(rows.first());
}

// Gives the day's start in epoch seconds, the unit invoices.issue_date is stored in. An invalid
// date throws here, before it could become a meaningless bound.
qint64 startOf(QDate day)
{
    if (!day.isValid())
        throw ArgumentError(QStringLiteral("day"), TechnicalText(QStringLiteral("no calendar day")));
    return DateTime::startOfDay(day).secondsSinceEpoch();
}

// The entries of the documents issued in [from, to) with their documents, unordered, each
// entry dated by its document's issue date.
QList<KpoRow> readRows(Session &session, QDate from, QDate toExclusive)
{
    // The upper bound is exclusive, so adjoining periods never share a document: with 1 January
    // 2026 as the end of 2025, one issued at that very midnight falls into 2026 only.
    const QList<SqlRow> result =
        session.select(SelectQuery::from(kEntries)
                           .join(kInvoices, Filter::columnsEqual(QStringLiteral("invoices.id"),
                                                                 QStringLiteral("kpo_entries.invoice_id")))
                           .where(Filter::ge(QStringLiteral("invoices.issue_date"), startOf(from)) &&
                                  Filter::lt(QStringLiteral("invoices.issue_date"), startOf(toExclusive))));
    QList<KpoRow> rows;
    rows.reserve(result.size());
    for (const SqlRow &row : result) {
        // Both records are decoded from the same joined row, and the table name tells their
        // columns apart.
        database::Invoice invoice = database::Invoice::fromSqlRow(row, kInvoices);
        database::KpoEntry entry = database::KpoEntry::fromSqlRow(row, kEntries).copyWith(invoice.issueDate);
        // The entry had to be built first, since it takes its date from the invoice that is moved
        // away here. The ordinal 0 is a placeholder until the rows are put in book order.
        rows.append(KpoRow{std::move(entry), std::move(invoice), 0});
    }
    return rows;
}

QString orderCode(const std::optional<database::Company> &company)
{
    return company ? company->kpoSortOrder : QString();
}

} // namespace

KpoRepository::KpoRepository(std::shared_ptr<database::AppDatabase> database,
                             std::shared_ptr<const platform::Clock> clock)
    : m_database(std::move(database)),
      m_clock(clock ? std::move(clock) : std::make_shared<const platform::SystemClock>())
{
}

database::WatchSubscription KpoRepository::watchBook(QObject *context, int year, std::function<void(KpoBook)> onValue,
                                                     std::function<void(std::exception_ptr)> onError) const
{
    const QDate first(year, 1, 1);
    // The company row of the stream's start, read by its first run only: the worker runs a
    // watch's query on one thread, one run at a time, so the holder needs no lock. Later
    // runs read only the two tables.
    struct Start
    {
        bool read = false;
        std::optional<database::Company> company;
    };
    // Shared so that each run of the query, and any copy of it, sees the same holder.
    auto start = std::make_shared<Start>();
    auto query = [start, year, first](Session &session) {
        if (!start->read) {
            start->company = readCompany(session);
            // Set only after the read succeeded: if readCompany() throws, the next run tries
            // again. A flag is needed because an empty company is also a valid result.
            start->read = true;
        }
        KpoBook book;
        book.year = year;
        book.company = start->company;
        book.rows = orderedBookRows(readRows(session, first, first.addYears(1)), orderCode(start->company));
        return book;
    };
    auto deliver = [onValue = std::move(onValue)](const KpoBook &book) { onValue(book); };
    return m_database->watch(context, std::move(query), std::move(deliver), std::move(onError));
}

QFuture<QList<KpoRow>> KpoRepository::getRowsForPeriod(QDate from, QDate toExclusive) const
{
    // Captures only the two dates and calls the static form, so the work does not depend on this
    // repository staying alive.
    auto work = [from, toExclusive](Session &session) { return getRowsForPeriod(session, from, toExclusive); };
    return m_database->run(std::move(work));
}

QList<KpoRow> KpoRepository::getRowsForPeriod(Session &session, QDate from, QDate toExclusive)
{
    const std::optional<database::Company> company = readCompany(session);
    return orderedBookRows(readRows(session, from, toExclusive), orderCode(company));
}

database::WatchSubscription KpoRepository::watchYears(QObject *context, std::function<void(QList<int>)> onValue,
                                                      std::function<void(std::exception_ptr)> onError) const
{
    // 'localtime': a document of 1 January at local midnight is 31 December in UTC, and the
    // book of its year (local bounds) holds it.
    auto query = [clock = m_clock](Session &session) {
        // The query holds its own share of the clock, so it too can outlive the repository.
        QList<int> years;
        for (const SqlRow &row : session.rawSelect(
                 QStringLiteral("SELECT DISTINCT CAST(strftime('%Y', invoices.issue_date, 'unixepoch', 'localtime') "
                                "AS INTEGER) AS year FROM kpo_entries JOIN invoices ON invoices.id = "
                                "kpo_entries.invoice_id ORDER BY year DESC")))
            years.append(int(row.requireInteger(QStringLiteral("year"))));
        // Taken anew on each run, so after New Year the list gains the new year only when a write
        // triggers the query again.
        const int current = invoices::localYear(clock->now());
        if (!years.contains(current))
            years.append(current);
        // The SQL order no longer holds once the current year is appended: 2024, 2023 and then
        // 2025 must become 2025, 2024, 2023.
        std::sort(years.begin(), years.end(), std::greater<>());
        return years;
    };
    auto deliver = [onValue = std::move(onValue)](const QList<int> &years) { onValue(years); };
    return m_database->watch(context, std::move(query), std::move(deliver), std::move(onError));
}

} // namespace korvik::kpo
