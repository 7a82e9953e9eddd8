/*
 * Reads the four tax tables and turns their rows into typed values. The static forms do the work
 * on a given Session; the future forms queue them through the database's run, and the watches hand
 * them to its watch as a query to be repeated. What a query reads decides which later writes
 * repeat it, so some queries touch tables purely for that effect. Ordering done in SQL is relied
 * on by the loops that follow it, which keep the first row they meet for an obligation.
 */
#include "features/taxes/data/tax_repository.h"

#include "features/taxes/domain/tax_payment_data.h"

#include <QHash>
#include <QSet>

namespace korvik::taxes {

using database::Session;
using database::SqlRow;
using database::SqlValue;
using database::TaxDecision;
using database::TaxObligation;
using database::TaxPeriod;
using database::TaxReference;

namespace {

// Reads one column of each tax table, so that the watch that runs it follows all four even
// while some of them have no row that its other reads reach.
void touchTaxTables(Session &session)
{
    // WHERE 0 matches no row, so the statement fetches nothing and its result is dropped; naming
    // the tables is the whole point. Without it, a details query for a missing obligation would
    // read tax_obligations alone.
    session.rawSelect(QStringLiteral("SELECT id FROM tax_obligations WHERE 0 UNION ALL SELECT id FROM tax_decisions "
                                     "WHERE 0 UNION ALL SELECT id FROM tax_references WHERE 0 UNION ALL "
                                     "SELECT id FROM tax_periods WHERE 0"));
}

// Row is one of the database row types, which supply a static fromSqlRow. The order of the SQL
// result is kept, and no rows give an empty list.
template <typename Row> QList<Row> rowsOf(const QList<SqlRow> &rows)
{
    QList<Row> result;
    result.reserve(rows.size());
    for (const SqlRow &row : rows)
        result.append(Row::fromSqlRow(row));
    return result;
}

} // namespace

bool UpcomingTaxDeadline::isOverdueAt(const DateTime &time) const
{
    // Compares with the start of the local day, not with the time itself. At 09:00 on 15 March a
    // due date of 14 March is overdue, while one at 00:00 on 15 March is not until the day has
    // passed.
    return period.dueDate.isBefore(DateTime::startOfDay(time.toLocal().date()));
}

TaxRepository::TaxRepository(std::shared_ptr<database::AppDatabase> database) : m_database(std::move(database)) {}

QFuture<std::optional<TaxObligation>> TaxRepository::findObligation(qint64 obligationId) const
{
    // The id is captured by value because the job may run after this call has returned. The
    // Session argument selects the static overload, so the lambda doesn't need this repository to
    // stay alive.
    auto work = [obligationId](Session &session) { return findObligation(session, obligationId); };
    return m_database->run(std::move(work));
}

std::optional<TaxObligation> TaxRepository::findObligation(Session &session, qint64 obligationId)
{
    const QList<SqlRow> rows =
        session.rawSelect(QStringLiteral("SELECT * FROM tax_obligations WHERE id = ?"), {SqlValue(obligationId)});
    if (rows.isEmpty())
        return std::nullopt;
    return TaxObligation::fromSqlRow(rows.first());
}

QFuture<std::optional<TaxPeriod>> TaxRepository::findPeriod(qint64 periodId) const
{
    auto work = [periodId](Session &session) { return findPeriod(session, periodId); };
    return m_database->run(std::move(work));
}

std::optional<TaxPeriod> TaxRepository::findPeriod(Session &session, qint64 periodId)
{
    const QList<SqlRow> rows =
        session.rawSelect(QStringLiteral("SELECT * FROM tax_periods WHERE id = ?"), {SqlValue(periodId)});
    if (rows.isEmpty())
        return std::nullopt;
    return TaxPeriod::fromSqlRow(rows.first());
}

QFuture<std::optional<TaxObligationDetails>> TaxRepository::getDetails(qint64 obligationId) const
{
    auto work = [obligationId](Session &session) { return getDetails(session, obligationId); };
    return m_database->run(std::move(work));
}

std::optional<TaxObligationDetails> TaxRepository::getDetails(Session &session, qint64 obligationId)
{
    std::optional<TaxObligation> obligation = findObligation(session, obligationId);
    if (!obligation)
        return std::nullopt;
    TaxObligationDetails details;
    details.obligation = std::move(*obligation);
    // A year can hold several decisions. The newest entry comes first within its year and the id
    // settles equal entry times, so the order is the same on each read.
    details.decisions = rowsOf<TaxDecision>(session.rawSelect(
        QStringLiteral("SELECT * FROM tax_decisions WHERE obligation_id = ? ORDER BY decision_year DESC, "
                       "entered_at DESC, id DESC"),
        {SqlValue(obligationId)}));
    // References are reached only through a decision, so without decisions the join could return
    // nothing and the read is skipped. A watch built on this method must therefore name
    // tax_references by other means.
    if (!details.decisions.isEmpty()) {
        details.references = rowsOf<TaxReference>(session.rawSelect(
            QStringLiteral("SELECT r.* FROM tax_references r JOIN tax_decisions d ON d.id = r.decision_id "
                           "WHERE d.obligation_id = ? ORDER BY r.reference_year DESC, r.id"),
            {SqlValue(obligationId)}));
    }
    details.periods = rowsOf<TaxPeriod>(session.rawSelect(
        QStringLiteral("SELECT * FROM tax_periods WHERE obligation_id = ? ORDER BY obligation_year DESC, "
                       "obligation_month DESC, id DESC"),
        {SqlValue(obligationId)}));
    return details;
}

// Neither filtered nor sorted: inactive obligations are included, and a caller that needs a
// certain order has to get it elsewhere.
QList<TaxObligation> TaxRepository::allObligations(Session &session)
{
    return rowsOf<TaxObligation>(session.rawSelect(QStringLiteral("SELECT * FROM tax_obligations")));
}

database::WatchSubscription
TaxRepository::watchDetails(QObject *context, qint64 obligationId,
                            std::function<void(std::optional<TaxObligationDetails>)> onValue,
                            std::function<void(std::exception_ptr)> onError) const
{
    auto query = [obligationId](Session &session) {
        // Must run on each pass and before the details, since getDetails leaves early when the
        // obligation is missing and would then not reach the other tables.
        touchTaxTables(session);
        return getDetails(session, obligationId);
    };
    // onValue is called without a check, so it must hold a callable. It takes its argument by
    // value and so receives its own copy.
    auto deliver = [onValue = std::move(onValue)](const std::optional<TaxObligationDetails> &value) { onValue(value); };
    return m_database->watch(context, std::move(query), std::move(deliver), std::move(onError));
}

database::WatchSubscription TaxRepository::watchDecisions(QObject *context,
                                                          std::function<void(QList<TaxObligationDetails>)> onValue,
                                                          std::function<void(std::exception_ptr)> onError) const
{
    auto query = [](Session &session) {
        touchTaxTables(session);
        QList<TaxObligationDetails> result;
        for (const TaxObligation &obligation : allObligations(session)) {
            // Each obligation is read again by id along with its lists, up to four statements
            // apiece. Three obligations with decisions cost 14 statements: the touch, the list and
            // three times four.
            if (std::optional<TaxObligationDetails> details = getDetails(session, obligation.id))
                result.append(std::move(*details));
        }
        return result;
    };
    auto deliver = [onValue = std::move(onValue)](const QList<TaxObligationDetails> &value) { onValue(value); };
    return m_database->watch(context, std::move(query), std::move(deliver), std::move(onError));
}

database::WatchSubscription TaxRepository::watchOverview(QObject *context,
                                                         std::function<void(QList<TaxObligationOverview>)> onValue,
                                                         std::function<void(std::exception_ptr)> onError) const
{
    auto query = [](Session &session) {
        // The periods are joined only so that the watch follows them, as the overview's readers
        // expect a new value after a payment.
        const QList<SqlRow> rows = session.rawSelect(QStringLiteral(
            "SELECT o.id AS overview_id, p.id AS period_id FROM tax_obligations o LEFT JOIN tax_periods p "
            "ON p.obligation_id = o.id WHERE o.active = 1 ORDER BY o.name ASC, o.id, "
            "p.obligation_year DESC, p.obligation_month DESC, p.id DESC"));
        // The join returns only ids, so the full rows are looked up here by obligation id.
        QHash<qint64, TaxObligation> obligations;
        for (const TaxObligation &obligation : allObligations(session))
            obligations.insert(obligation.id, obligation);
        QList<TaxObligationOverview> result;
        QSet<qint64> seen;
        for (const SqlRow &row : rows) {
            const qint64 id = row.requireInteger(QStringLiteral("overview_id"));
            // The join repeats an obligation for each of its periods: twelve periods give twelve
            // rows. The first one fixes its place in the name order and the others are skipped.
            // The left join keeps an obligation that has no period yet.
            if (seen.contains(id) || !obligations.contains(id))
                continue;
            seen.insert(id);
            result.append({obligations.value(id)});
        }
        return result;
    };
    auto deliver = [onValue = std::move(onValue)](const QList<TaxObligationOverview> &value) { onValue(value); };
    return m_database->watch(context, std::move(query), std::move(deliver), std::move(onError));
}

QList<UpcomingTaxDeadline> TaxRepository::upcomingDeadlines(Session &session, const DateTime &now)
{
    const DateTime today = DateTime::startOfDay(now.toLocal().date());
    // Due date order is what the loop below depends on: the first period it meets that is not
    // overdue is the obligation's earliest. Of two periods due at the same moment, the lower id
    // wins.
    const QList<TaxPeriod> periods = rowsOf<TaxPeriod>(session.rawSelect(
        QStringLiteral("SELECT p.* FROM tax_periods p JOIN tax_obligations o ON o.id = p.obligation_id "
                       "WHERE p.status = 'unpaid' AND o.active = 1 ORDER BY p.due_date ASC, p.id ASC")));
    QHash<qint64, TaxObligation> obligations;
    for (const TaxObligation &obligation : allObligations(session))
        obligations.insert(obligation.id, obligation);

    QList<UpcomingTaxDeadline> result;
    QSet<qint64> withUpcoming;
    for (const TaxPeriod &period : periods) {
        const auto found = obligations.constFind(period.obligationId);
        // Visibility is checked before a period is chosen, so a hidden period can't take the
        // single upcoming place from a later visible one.
        if (found == obligations.constEnd() || !taxPeriodIsVisible(*found, period, now))
            continue;
        // The same rule as isOverdueAt, so a period due today counts as upcoming. With today 15
        // March and unpaid visible periods due on the 15th of January, February, March and April,
        // the first two are added as overdue, March is added as upcoming and April is dropped.
        if (period.dueDate.isBefore(today)) {
            result.append({*found, period});
        } else if (!withUpcoming.contains(period.obligationId)) {
            withUpcoming.insert(period.obligationId);
            result.append({*found, period});
        }
    }
    return result;
}

database::WatchSubscription
TaxRepository::watchUpcomingDeadlines(QObject *context, DateTime now,
                                      std::function<void(QList<UpcomingTaxDeadline>)> onValue,
                                      std::function<void(std::exception_ptr)> onError) const
{
    // Both tables that decide the result are read unconditionally, so no extra touch is needed
    // here. A write to decisions or references alone does not repeat this query.
    auto query = [now](Session &session) { return upcomingDeadlines(session, now); };
    auto deliver = [onValue = std::move(onValue)](const QList<UpcomingTaxDeadline> &value) { onValue(value); };
    return m_database->watch(context, std::move(query), std::move(deliver), std::move(onError));
}

} // namespace korvik::taxes
