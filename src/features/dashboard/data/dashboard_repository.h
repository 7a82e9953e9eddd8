#pragma once

#include "core/database/app_database.h"
#include "core/time/date_time.h"
#include "features/dashboard/domain/client_turnover.h"
#include "features/dashboard/domain/client_turnover_period.h"
#include "features/dashboard/domain/dashboard_summary.h"
#include "features/dashboard/domain/turnover_projection.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace korvik::platform {
class Clock;
}

namespace korvik::dashboard {

// The company's two limits, as the companies row holds them.
struct TurnoverLimits
{
    qint64 annualMinor = 600'000'000;
    qint64 rollingMinor = 800'000'000;
};

// The turnover-limits engine. It decides which recorded turnover counts toward the annual and
// the rolling 12-month limit (turnover-book entries that are not voided, of invoices in status
// "sent" or "paid", dated by the invoice's issue day), and from it builds the dashboard's
// summary of a year, the projection of one document before it is issued, the turnover per
// client of a period and the years that have documents. It keeps nothing between calls:
// every computation reads the tables afresh, in one request on the database's worker. Each
// computation is also a static function over a Session, for the invoice service's own
// transaction and for read-only workspaces.
//
// Dates are local calendar days: a date-time given here counts by its local day, the time of
// day dropped. Without a company row the limits are 600,000,000 and 800,000,000 (the columns'
// defaults); a second company row is an error.
class DashboardRepository
{
public:
    // `clock` gives "now" where no reference date is passed; the system clock by default.
    explicit DashboardRepository(std::shared_ptr<database::AppDatabase> database,
                                 std::shared_ptr<const platform::Clock> clock = {});

    QFuture<DashboardSummary> getSummary(int year, std::optional<DateTime> referenceDate = std::nullopt) const;
    static DashboardSummary getSummary(database::Session &session, int year, const DateTime &referenceDate);

    // The summary at once, then again after every committed write to a table it reads
    // (companies, invoices, clients, payments, advance allocations, turnover-book entries,
    // items), one computation at a time. A reference date given here holds for the whole
    // stream; without one each computation takes the clock's time at that moment, so the
    // stream moves to a new day at the first change after midnight.
    database::WatchSubscription watchSummary(QObject *context, int year, std::optional<DateTime> referenceDate,
                                             std::function<void(DashboardSummary)> onValue,
                                             std::function<void(std::exception_ptr)> onError = {}) const;

    // The document against both limits on its issue day. The turnover leaves out the entry of
    // excludingInvoiceId (an edited or re-issued document is not counted twice); the
    // document's own parts come in through annualAmountMinor and rollingAmountMinor. A
    // rollingAmountMinor of 0 never gives a breach; otherwise the first window that holds the
    // issue day and exceeds the limit with the document is the breach, later days included.
    QFuture<TurnoverProjection> projectInvoiceTurnover(qint64 annualAmountMinor,
                                                       std::optional<qint64> excludingInvoiceId,
                                                       qint64 invoiceAmountMinor, qint64 rollingAmountMinor,
                                                       DateTime turnoverDate) const;
    static TurnoverProjection projectInvoiceTurnover(database::Session &session, qint64 annualAmountMinor,
                                                     std::optional<qint64> excludingInvoiceId,
                                                     qint64 invoiceAmountMinor, qint64 rollingAmountMinor,
                                                     const DateTime &turnoverDate);
    // The same with the limits the caller has already read from the company row. It reads
    // only the documents issued in the days the answer depends on: the issue day's year, its
    // rolling window and the windows that hold the issue day (up to a year after it).
    static TurnoverProjection projectInvoiceTurnover(database::Session &session, const TurnoverLimits &limits,
                                                     qint64 annualAmountMinor, std::optional<qint64> excludingInvoiceId,
                                                     qint64 invoiceAmountMinor, qint64 rollingAmountMinor,
                                                     const DateTime &turnoverDate);

    // The turnover per client in the period as seen on the date, largest first, equal amounts
    // by key as text; a document without a client is a line of its own. The limit flags play
    // no part here.
    QFuture<QList<ClientTurnover>> getClientTurnover(ClientTurnoverPeriod period, DateTime date) const;
    static QList<ClientTurnover> getClientTurnover(database::Session &session, ClientTurnoverPeriod period,
                                                   const DateTime &date);
    database::WatchSubscription watchClientTurnover(QObject *context, ClientTurnoverPeriod period, DateTime date,
                                                    std::function<void(QList<ClientTurnover>)> onValue,
                                                    std::function<void(std::exception_ptr)> onError = {}) const;

    // The local calendar years of the documents' issue dates plus the clock's current year,
    // newest first, again after every change of the invoices. A document dated 1 January at
    // local midnight is listed under its own year.
    database::WatchSubscription watchAvailableYears(QObject *context, std::function<void(QList<int>)> onValue,
                                                    std::function<void(std::exception_ptr)> onError = {}) const;

private:
    std::shared_ptr<database::AppDatabase> m_database;
    std::shared_ptr<const platform::Clock> m_clock;
};

} // namespace korvik::dashboard
