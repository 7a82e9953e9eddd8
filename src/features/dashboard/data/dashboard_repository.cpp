/*
 * Computes turnover against the annual and rolling limits, the effect one invoice would have on
 * them, and turnover per client, with amounts in whole minor units. The future and watch variants
 * of a figure call the same session-taking overload, so a single read and a live view follow one
 * calculation. Turnover lines are grouped by local day and summed over half-open ranges, in which
 * the first day counts and the end day does not. The closures handed to the database hold copies
 * of their arguments and of the clock, not the repository.
 */
#include "features/dashboard/data/dashboard_repository.h"

#include "core/errors/errors.h"
#include "core/platform/clock.h"
#include "features/clients/domain/client_dossier.h"
#include "features/dashboard/data/turnover_ledger.h"
#include "features/dashboard/domain/available_years.h"
#include "features/dashboard/domain/rolling_turnover_period.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/money_math.h"

#include <QHash>

#include <algorithm>

namespace korvik::dashboard {

using database::Filter;
using database::SelectQuery;
using database::Session;
using database::SqlRow;
using invoices::InvoiceListItem;
using invoices::InvoiceRepository;

namespace {

// Passed to each money::add and money::subtract call here as the text for a result that cannot be
// represented.
const QString kRefusal = QStringLiteral("Zbir prometa je prevelik.");

using Limits = TurnoverLimits;

// Without a company row the defaults of TurnoverLimits are returned. With more than one row there
// is no telling whose limits apply, so that is an error and not a silent choice of the first.
Limits readLimits(Session &session)
{
    const QList<SqlRow> rows = session.select(
        SelectQuery::from(QStringLiteral("companies"))
            .columns({QStringLiteral("annual_turnover_limit_minor"), QStringLiteral("rolling_turnover_limit_minor")}));
    if (rows.size() > 1)
        throw StateError(QStringLiteral("Identitet agencije nije jednoznačan."));
    Limits limits;
    if (!rows.isEmpty()) {
        limits.annualMinor = rows.first().requireInteger(QStringLiteral("annual_turnover_limit_minor"));
        limits.rollingMinor = rows.first().requireInteger(QStringLiteral("rolling_turnover_limit_minor"));
    }
    return limits;
}

// QDate has no year 0, for example, so that year ends in an ArgumentError instead of an invalid
// date running through the sums.
QDate firstOfYear(int year)
{
    const QDate day(year, 1, 1);
    if (!day.isValid())
        throw ArgumentError(QStringLiteral("year"), TechnicalText(QStringLiteral("no calendar year %1").arg(year)));
    return day;
}

// Two totals are kept because a pro-forma carries a separate flag for each limit and may count
// towards one, both or neither.
struct Reserved
{
    qint64 annualMinor = 0;
    qint64 rollingMinor = 0;
};

// Draft pro-formas that have not expired: one valid until today still reserves turnover.
Reserved reservedProformas(Session &session, int year, const RollingTurnoverPeriod &window)
{
    Reserved reserved;
    const QList<SqlRow> rows = session.select(
        SelectQuery::from(QStringLiteral("invoices"))
            .columns({QStringLiteral("issue_date"), QStringLiteral("proforma_valid_until"),
                      QStringLiteral("accounting_amount_rsd_minor"), QStringLiteral("include_in_annual_limit"),
                      QStringLiteral("include_in_rolling_limit")})
            .where(Filter::eq(QStringLiteral("document_kind"), QStringLiteral("proforma")) &&
                   Filter::eq(QStringLiteral("status"), QStringLiteral("draft"))));
    for (const SqlRow &row : rows) {
        // A pro-forma with no validity date skips this test and keeps its reservation. With a
        // window ending on 10 May, one valid until 10 May stays and one valid until 9 May is
        // passed over.
        if (const auto validUntil = row.integer(QStringLiteral("proforma_valid_until"))) {
            if (invoices::localDate(DateTime::fromSecondsSinceEpoch(*validUntil)) < window.end)
                continue;
        }
        const qint64 amount = row.requireInteger(QStringLiteral("accounting_amount_rsd_minor"));
        const QDate issued =
            invoices::localDate(DateTime::fromSecondsSinceEpoch(row.requireInteger(QStringLiteral("issue_date"))));
        // The annual test looks at the viewed year, the rolling test at the window, and neither
        // excludes the other. With 2023 viewed on 10 May 2024, a pro-forma issued on 20 December
        // 2023 can add to both totals.
        if (row.requireBool(QStringLiteral("include_in_annual_limit")) && issued.year() == year)
            reserved.annualMinor = invoices::money::add(reserved.annualMinor, amount, kRefusal);
        if (row.requireBool(QStringLiteral("include_in_rolling_limit")) && issued >= window.start &&
            issued < window.endExclusive())
            reserved.rollingMinor = invoices::money::add(reserved.rollingMinor, amount, kRefusal);
    }
    return reserved;
}

} // namespace

// A null clock is replaced by the system clock, so the methods can use m_clock without a test.
DashboardRepository::DashboardRepository(std::shared_ptr<database::AppDatabase> database,
                                         std::shared_ptr<const platform::Clock> clock)
    : m_database(std::move(database)),
      m_clock(clock ? std::move(clock) : std::make_shared<const platform::SystemClock>())
{
}

// Without a reference date the clock is read when the work runs, not when this method is called.
// The closure shares ownership of the clock, which keeps it alive until then.
QFuture<DashboardSummary> DashboardRepository::getSummary(int year, std::optional<DateTime> referenceDate) const
{
    auto work = [clock = m_clock, year, referenceDate](Session &session) {
        return getSummary(session, year, referenceDate.value_or(clock->now()));
    };
    return m_database->run(std::move(work));
}

// Two time frames meet here: `year` selects the annual turnover, the documents counted and the
// annual reservation, while the reference date fixes the rolling window, the breach search and the
// year to date. Viewing an older year therefore leaves the rolling figures unchanged.
DashboardSummary DashboardRepository::getSummary(Session &session, int year, const DateTime &referenceDate)
{
    const QDate today = invoices::localDate(referenceDate);
    const RollingTurnoverPeriod window = rolling12MonthPeriod(today);
    // Checked before the first query, so an impossible year fails without reading anything.
    const QDate yearStart = firstOfYear(year);
    const Limits limits = readLimits(session);

    // Loaded once with no date range and grouped twice, since the viewed year, the current window
    // and the window at the next release may cover quite different days.
    const QList<TurnoverLine> lines = loadActiveTurnover(session, std::nullopt);
    const DailyTurnover annual = groupDailyTurnover(lines, TurnoverLimit::annual);
    const DailyTurnover rolling = groupDailyTurnover(lines, TurnoverLimit::rolling);

    DashboardSummary summary;
    summary.annualTurnoverMinor = sumPeriod(annual, yearStart, yearStart.addYears(1));
    summary.rollingTurnoverMinor = sumPeriod(rolling, window.start, window.endExclusive());
    // When no breach is found, both breach fields keep their initial state.
    if (const auto breach = firstRollingBreach(rolling, limits.rollingMinor, std::nullopt, today)) {
        summary.firstRollingBreachDate = breach->date;
        summary.firstRollingBreachMinor = breach->turnoverMinor;
    }
    // The headroom is measured in the window as it will stand on the release day, not in today's.
    // With a limit of 800 and 650 left in that later window, it is 150.
    if (const auto release = nextReleaseDate(rolling, today)) {
        const RollingTurnoverPeriod then = rolling12MonthPeriod(*release);
        summary.nextReleaseDate = *release;
        summary.headroomAtNextReleaseMinor = invoices::money::subtract(
            limits.rollingMinor, sumPeriod(rolling, then.start, then.endExclusive()), kRefusal);
    }

    // The list is cut down to the viewed year by local issue date before the dossier sees it, so
    // the invoice count and the outstanding amount cover that year's documents only. The dossier
    // still judges them as of today.
    QList<InvoiceListItem> issuedInYear = InvoiceRepository::getAll(session);
    invoices::LocalDayReader days;
    issuedInYear.removeIf(
        [&](const InvoiceListItem &item) { return days.dayOf(item.invoice.issueDate).year() != year; });
    const clients::ClientDossier dossier(issuedInYear, today);
    summary.invoiceCount = dossier.invoiceCount();
    summary.outstandingMinor = dossier.outstandingRsdMinor();

    const Reserved reserved = reservedProformas(session, year, window);
    summary.reservedAnnualMinor = reserved.annualMinor;
    summary.reservedRollingMinor = reserved.rollingMinor;

    // The reference date's own year, whichever year is viewed.
    summary.annualYearToDateMinor = sumPeriod(annual, QDate(today.year(), 1, 1), today.addDays(1));
    // The end is given as the last day that counts, today itself, whereas the sums above use the
    // exclusive day after it.
    summary.rollingStart = window.start;
    summary.rollingEnd = today;
    summary.annualLimitMinor = limits.annualMinor;
    summary.rollingLimitMinor = limits.rollingMinor;
    return summary;
}

database::WatchSubscription DashboardRepository::watchSummary(QObject *context, int year,
                                                              std::optional<DateTime> referenceDate,
                                                              std::function<void(DashboardSummary)> onValue,
                                                              std::function<void(std::exception_ptr)> onError) const
{
    // With no reference date each run of the query asks the clock again, so a run after midnight
    // already works with the new day and its shifted window.
    auto query = [clock = m_clock, year, referenceDate](Session &session) {
        return getSummary(session, year, referenceDate.value_or(clock->now()));
    };
    auto deliver = [onValue = std::move(onValue)](const DashboardSummary &summary) { onValue(summary); };
    return m_database->watch(context, std::move(query), std::move(deliver), std::move(onError));
}

QFuture<TurnoverProjection> DashboardRepository::projectInvoiceTurnover(qint64 annualAmountMinor,
                                                                        std::optional<qint64> excludingInvoiceId,
                                                                        qint64 invoiceAmountMinor,
                                                                        qint64 rollingAmountMinor,
                                                                        DateTime turnoverDate) const
{
    // Captures the arguments by value, because the work may run after this call has returned.
    auto work = [=](Session &session) {
        return projectInvoiceTurnover(session, annualAmountMinor, excludingInvoiceId, invoiceAmountMinor,
                                      rollingAmountMinor, turnoverDate);
    };
    return m_database->run(std::move(work));
}

// Reads the stored limits and hands on to the overload below, which serves callers that already
// hold the limits.
TurnoverProjection DashboardRepository::projectInvoiceTurnover(Session &session, qint64 annualAmountMinor,
                                                               std::optional<qint64> excludingInvoiceId,
                                                               qint64 invoiceAmountMinor, qint64 rollingAmountMinor,
                                                               const DateTime &turnoverDate)
{
    return projectInvoiceTurnover(session, readLimits(session), annualAmountMinor, excludingInvoiceId,
                                  invoiceAmountMinor, rollingAmountMinor, turnoverDate);
}

// The turnover figures returned are those without the new amounts, which are reported beside them;
// only the breach search combines the two. If the invoice is already stored, its id has to be
// passed as the excluded one, or its amount would count twice.
TurnoverProjection DashboardRepository::projectInvoiceTurnover(Session &session, const TurnoverLimits &limits,
                                                               qint64 annualAmountMinor,
                                                               std::optional<qint64> excludingInvoiceId,
                                                               qint64 invoiceAmountMinor, qint64 rollingAmountMinor,
                                                               const DateTime &turnoverDate)
{
    const QDate day = invoices::localDate(turnoverDate);
    const RollingTurnoverPeriod window = rolling12MonthPeriod(day);
    const QDate yearStart(day.year(), 1, 1);
    // The last window that still holds the issue day ends a year after it (a day more after a
    // 29 February); a day of margin beyond that changes no sum.
    const QDate from = std::min(yearStart, window.start);
    // For 10 May 2024 the end is 12 May 2025, which also covers the 1 January 2025 that the annual
    // sum needs. Later windows still holding the invoice's day must find their turnover loaded, or
    // a breach in them would go unnoticed.
    const QDate toExclusive = std::max(yearStart.addYears(1), day.addYears(1).addDays(2));
    DailyTurnoverByLimit daily = loadDailyTurnover(session, excludingInvoiceId, from, toExclusive);
    const DailyTurnover &annual = daily.annual;
    DailyTurnover &rolling = daily.rolling;

    TurnoverProjection projection;
    projection.turnoverDate = day;
    projection.annualTurnoverMinor = sumPeriod(annual, yearStart, yearStart.addYears(1));
    // Must be summed before the invoice's own amount goes into `rolling` below, or the figure
    // would include it.
    projection.rollingTurnoverMinor = sumPeriod(rolling, window.start, window.endExclusive());
    projection.invoiceAmountMinor = invoiceAmountMinor;
    projection.annualAmountMinor = annualAmountMinor;
    projection.rollingAmountMinor = rollingAmountMinor;
    projection.annualLimitMinor = limits.annualMinor;
    projection.rollingLimitMinor = limits.rollingMinor;

    // A document that adds nothing to the rolling window cannot be what breaks it, however
    // far over the limit the window already is.
    if (rollingAmountMinor != 0) {
        // A day without turnover gets a new entry starting at zero; otherwise the amount joins
        // what is there, so 100 on that day and an invoice of 50 make 150. The change touches only
        // the local copy of the daily sums.
        qint64 &own = rolling[day];
        own = invoices::money::add(own, rollingAmountMinor, kRefusal);
        if (const auto breach = firstRollingBreach(rolling, limits.rollingMinor, day)) {
            projection.rollingBreachDate = breach->date;
            projection.rollingBreachTurnoverMinor = breach->turnoverMinor;
        }
    }
    return projection;
}

QFuture<QList<ClientTurnover>> DashboardRepository::getClientTurnover(ClientTurnoverPeriod period, DateTime date) const
{
    auto work = [period, date](Session &session) { return getClientTurnover(session, period, date); };
    return m_database->run(std::move(work));
}

// Takes amounts from the turnover lines and the documents from the invoice list, matched by
// invoice id, then gathers them per client and sorts by amount.
QList<ClientTurnover> DashboardRepository::getClientTurnover(Session &session, ClientTurnoverPeriod period,
                                                             const DateTime &date)
{
    const TurnoverBounds bounds = period.bounds(invoices::localDate(date));
    const QList<TurnoverLine> lines = loadActiveTurnover(session, std::nullopt);
    const QList<InvoiceListItem> items = InvoiceRepository::getAll(session);
    // Maps an invoice id to its position in `items`, which spares a search of the whole list for
    // each turnover line. `items` must not change while these positions are in use.
    QHash<qint64, qsizetype> itemAt;
    itemAt.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        itemAt.insert(items.at(i).invoice.id, i);

    struct Group
    {
        QString name;
        QList<ClientTurnoverInvoice> invoices;
        qint64 amountMinor = 0;
    };
    QHash<QString, Group> groups;
    // QHash keeps no order of its own, so the keys are collected here, each once, and sorted
    // later.
    QStringList order;
    qint64 total = 0;
    for (const TurnoverLine &line : lines) {
        if (line.date < bounds.start || line.date >= bounds.endExclusive)
            continue;
        const auto found = itemAt.constFind(line.invoiceId);
        if (found == itemAt.cend())
            continue; // a document the list cannot show has no line to open
        // A line without a client id is keyed by its invoice, so two such documents stay separate
        // entries even if they bear the same name.
        const QString key =
            line.clientId ? ClientTurnover::clientKey(*line.clientId) : ClientTurnover::invoiceKey(line.invoiceId);
        auto group = groups.find(key);
        if (group == groups.end()) {
            group = groups.insert(key, Group{});
            order.append(key);
        }
        group->name = line.clientName; // the newest line names the client, as lines come oldest first
        group->invoices.append({items.at(*found), line.amountMinor});
        group->amountMinor = invoices::money::add(group->amountMinor, line.amountMinor, kRefusal);
        // Adds up only lines that passed both checks above, so the total handed to each entry
        // equals the sum of the listed groups.
        total = invoices::money::add(total, line.amountMinor, kRefusal);
    }

    // Largest amount first, with ties settled by key. std::sort may swap equal elements, so
    // without the second criterion two clients at 300 each could change places between runs.
    std::sort(order.begin(), order.end(), [&](const QString &a, const QString &b) {
        const qint64 left = groups.value(a).amountMinor;
        const qint64 right = groups.value(b).amountMinor;
        return left != right ? left > right : a < b;
    });
    QList<ClientTurnover> result;
    result.reserve(order.size());
    for (const QString &key : order) {
        // Takes the group out of the hash so that its name and invoices can be moved. This has to
        // wait until the sort is done, since the comparison reads the amounts from the same hash.
        Group group = groups.take(key);
        result.append(ClientTurnover(key, std::move(group.name), std::move(group.invoices), total));
    }
    return result;
}

database::WatchSubscription
DashboardRepository::watchClientTurnover(QObject *context, ClientTurnoverPeriod period, DateTime date,
                                         std::function<void(QList<ClientTurnover>)> onValue,
                                         std::function<void(std::exception_ptr)> onError) const
{
    // Period and date are fixed when the watch starts; later runs see new data but the same
    // bounds.
    auto query = [period, date](Session &session) { return getClientTurnover(session, period, date); };
    auto deliver = [onValue = std::move(onValue)](const QList<ClientTurnover> &lines) { onValue(lines); };
    return m_database->watch(context, std::move(query), std::move(deliver), std::move(onError));
}

database::WatchSubscription
DashboardRepository::watchAvailableYears(QObject *context, std::function<void(QList<int>)> onValue,
                                         std::function<void(std::exception_ptr)> onError) const
{
    // 'localtime' reads the stored instant in the process time zone, as every other year of
    // the program does: a document of 1 January at local midnight is 31 December in UTC.
    auto query = [clock = m_clock](Session &session) {
        // Each year found is turned into its local 1 January, so 2024 and 2022 become two dates
        // that read back as the same years in local time.
        QList<DateTime> firstDays;
        for (const SqlRow &row : session.rawSelect(
                 QStringLiteral("SELECT DISTINCT CAST(strftime('%Y', issue_date, 'unixepoch', 'localtime') AS "
                                "INTEGER) AS year FROM invoices ORDER BY year DESC")))
            firstDays.append(DateTime::local(int(row.requireInteger(QStringLiteral("year"))), 1, 1));
        // The current year is passed along separately, as the invoices alone may not contain it,
        // for instance in a database that has none yet.
        return availableYears(firstDays, invoices::localYear(clock->now()));
    };
    auto deliver = [onValue = std::move(onValue)](const QList<int> &years) { onValue(years); };
    return m_database->watch(context, std::move(query), std::move(deliver), std::move(onError));
}

} // namespace korvik::dashboard
