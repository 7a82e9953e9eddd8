/*
 * Reads the turnover-book entries that count toward the limits, adds their amounts up by local
 * issue day and answers questions about 12-month windows over those sums. Data takes one of two
 * routes: the full list of lines, grouped afterwards for one limit, or a bounded query that fills
 * the day sums of both limits directly. Both end in an ordered map from day to amount, and the
 * window functions rely on its ascending days to start at a bound and stop early. Nothing is kept
 * between calls.
 */
#include "features/dashboard/data/turnover_ledger.h"

#include "core/time/date_time.h"
#include "features/dashboard/domain/rolling_turnover_period.h"
#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/money_math.h"

namespace korvik::dashboard {

namespace {

const QString kSumRefusal = QStringLiteral("Zbir prometa je prevelik.");

// A null ?1 must be tested on its own: comparing an id with NULL yields NULL, which would drop
// every row instead of excluding none. The LEFT JOIN keeps documents without a client row, so
// their amounts still count.
const QString kActiveTurnoverSql = QStringLiteral(
    "SELECT invoices.id AS invoice_id, invoices.issue_date AS issue_date, invoices.client_id AS client_id, "
    "clients.name AS client_row_name, invoices.client_name AS client_name, kpo_entries.amount_minor AS amount_minor, "
    "invoices.include_in_annual_limit AS include_in_annual_limit, "
    "invoices.include_in_rolling_limit AS include_in_rolling_limit "
    "FROM kpo_entries INNER JOIN invoices ON invoices.id = kpo_entries.invoice_id "
    "LEFT JOIN clients ON clients.id = invoices.client_id "
    "WHERE kpo_entries.is_voided = 0 AND invoices.document_kind = 'invoice' "
    "AND invoices.status IN ('sent', 'paid') AND (?1 IS NULL OR invoices.id <> ?1) "
    "ORDER BY invoices.issue_date, invoices.id");

// The projection's lines: issued from ?2 (inclusive) to ?3 (exclusive), served by the index on
// invoices.issue_date.
const QString kBoundedTurnoverSql =
    QStringLiteral("SELECT invoices.issue_date AS issue_date, kpo_entries.amount_minor AS amount_minor, "
                   "invoices.include_in_annual_limit AS include_in_annual_limit, "
                   "invoices.include_in_rolling_limit AS include_in_rolling_limit "
                   "FROM invoices INNER JOIN kpo_entries ON kpo_entries.invoice_id = invoices.id "
                   "WHERE invoices.issue_date >= ?2 AND invoices.issue_date < ?3 AND kpo_entries.is_voided = 0 "
                   "AND invoices.document_kind = 'invoice' AND invoices.status IN ('sent', 'paid') "
                   "AND (?1 IS NULL OR invoices.id <> ?1)");

// Blank text counts as missing, so the caller moves on to its next choice of name; text that
// passes is returned untrimmed.
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return text;
    return std::nullopt;
}

} // namespace

QList<TurnoverLine> loadActiveTurnover(database::Session &session, std::optional<qint64> excludingInvoiceId)
{
    const QList<database::SqlRow> rows =
        session.rawSelect(kActiveTurnoverSql, {database::sqlInteger(excludingInvoiceId)});
    QList<TurnoverLine> lines;
    lines.reserve(rows.size());
    invoices::LocalDayReader days;
    for (const database::SqlRow &row : rows) {
        TurnoverLine line;
        line.date = days.dayOf(DateTime::fromSecondsSinceEpoch(row.requireInteger(QStringLiteral("issue_date"))));
        line.invoiceId = row.requireInteger(QStringLiteral("invoice_id"));
        // Read with the optional accessor, unlike the required columns, because a document may
        // have no client.
        line.clientId = row.integer(QStringLiteral("client_id"));
        if (const auto name = nonBlank(row.text(QStringLiteral("client_row_name"))))
            line.clientName = *name;
        else if (const auto stored = nonBlank(row.text(QStringLiteral("client_name"))))
            line.clientName = *stored;
        else
            line.clientName = QStringLiteral("Nepoznat klijent");
        line.amountMinor = row.requireInteger(QStringLiteral("amount_minor"));
        line.includeInAnnualLimit = row.requireBool(QStringLiteral("include_in_annual_limit"));
        line.includeInRollingLimit = row.requireBool(QStringLiteral("include_in_rolling_limit"));
        lines.append(std::move(line));
    }
    return lines;
}

DailyTurnoverByLimit loadDailyTurnover(database::Session &session, std::optional<qint64> excludingInvoiceId, QDate from,
                                       QDate toExclusive)
{
    DailyTurnoverByLimit daily;
    invoices::LocalDayReader days;
    // The order matches ?1, ?2 and ?3. Both bounds are local midnights, so the half-open
    // comparison covers whole local days: with 1 January 2025 as toExclusive, a document of 31
    // December 2024 at 23:59:59 is read and one at midnight is not.
    const QList<database::SqlValue> params{database::sqlInteger(excludingInvoiceId),
                                           database::sqlInteger(DateTime::startOfDay(from).secondsSinceEpoch()),
                                           database::sqlInteger(DateTime::startOfDay(toExclusive).secondsSinceEpoch())};
    // The query has no ORDER BY because the maps sort the days themselves. The two flags are
    // tested separately, so an entry can add to both sums, to one or to neither.
    session.rawSelectEach(kBoundedTurnoverSql, params, [&](const database::SqlRow &row) {
        const QDate day = days.dayOf(DateTime::fromSecondsSinceEpoch(row.requireInteger(QStringLiteral("issue_date"))));
        const qint64 amount = row.requireInteger(QStringLiteral("amount_minor"));
        if (row.requireBool(QStringLiteral("include_in_annual_limit"))) {
            // The first entry of a day creates its sum as 0, and the reference lets the checked
            // addition write back into the map.
            qint64 &sum = daily.annual[day];
            sum = invoices::money::add(sum, amount, kSumRefusal);
        }
        if (row.requireBool(QStringLiteral("include_in_rolling_limit"))) {
            qint64 &sum = daily.rolling[day];
            sum = invoices::money::add(sum, amount, kSumRefusal);
        }
    });
    return daily;
}

DailyTurnover groupDailyTurnover(const QList<TurnoverLine> &lines, TurnoverLimit limit)
{
    DailyTurnover daily;
    for (const TurnoverLine &line : lines) {
        const bool counts = limit == TurnoverLimit::annual ? line.includeInAnnualLimit : line.includeInRollingLimit;
        if (counts) {
            qint64 &day = daily[line.date];
            day = invoices::money::add(day, line.amountMinor, kSumRefusal);
        }
    }
    return daily;
}

qint64 sumPeriod(const DailyTurnover &daily, QDate from, QDate toExclusive)
{
    qint64 sum = 0;
    // Starts at the first day not before `from`, so days without turnover cost nothing; an empty
    // or reversed range gives 0.
    for (auto it = daily.lower_bound(from); it != daily.end() && it->first < toExclusive; ++it)
        sum = invoices::money::add(sum, it->second, kSumRefusal);
    return sum;
}

// Slides one window over the days: `sum` holds the turnover from `oldest` through the current day,
// so each amount is added once and subtracted at most once. With a limit of 800 and amounts of 500
// on 10 March 2024, 200 on 1 February 2025 and 400 on 20 March 2025, the sums are 500, 700 and
// 600, as the first amount has left by the last day, and there is no breach.
std::optional<RollingBreach> firstRollingBreach(const DailyTurnover &daily, qint64 limitMinor,
                                                std::optional<QDate> affectedByDate, std::optional<QDate> upToInclusive)
{
    qint64 sum = 0;
    auto oldest = daily.begin();
    for (auto it = daily.begin(); it != daily.end(); ++it) {
        const QDate day = it->first;
        sum = invoices::money::add(sum, it->second, kSumRefusal);
        const QDate start = rolling12MonthPeriod(day).start;
        // Needs no end check: a window starts no later than its own last day, so `oldest` stops at
        // the current entry at the latest.
        while (oldest->first < start) {
            sum -= oldest->second;
            ++oldest;
        }
        // Days ascend, so nothing after this one can qualify either.
        if (upToInclusive && day > *upToInclusive)
            return std::nullopt;
        // Skipped only after `sum` and `oldest` are updated; skipping earlier would leave this
        // day's amount out of the later windows that contain it.
        if (affectedByDate && (*affectedByDate < start || *affectedByDate > day))
            continue;
        if (sum > limitMinor)
            return RollingBreach{day, sum};
    }
    return std::nullopt;
}

std::optional<QDate> nextReleaseDate(const DailyTurnover &daily, QDate today)
{
    std::optional<QDate> earliest;
    // Days before the window's start have already left it and days after today are not yet in it,
    // so neither can give a release.
    for (auto it = daily.lower_bound(rolling12MonthPeriod(today).start); it != daily.end() && it->first <= today;
         ++it) {
        const QDate day = it->first;
        // QDate::addYears would move 29 February to 28 February; the turnover of that day is
        // still inside the window ending on 28 February, so it leaves on 1 March.
        QDate release = day.addYears(1);
        if (day.month() == 2 && day.day() == 29)
            release = QDate(day.year() + 1, 3, 1);
        // Checks the candidate against the window rule itself: while the window ending on
        // `release` still reaches back to `day`, the amount has not left, and returning that date
        // would be too early.
        while (rolling12MonthPeriod(release).start <= day)
            release = release.addDays(1);
        if (!earliest || release < *earliest)
            earliest = release;
    }
    return earliest;
}

} // namespace korvik::dashboard
