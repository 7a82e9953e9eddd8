#pragma once

#include "core/database/app_database.h"
#include "core/database/rows/tax_decision.h"
#include "core/database/rows/tax_obligation.h"
#include "core/database/rows/tax_period.h"
#include "core/database/rows/tax_reference.h"
#include "core/time/date_time.h"

#include <QFuture>
#include <QList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace korvik::taxes {

// One obligation with its decisions (newest year, then newest entry first), their references
// (newest year first) and its periods (newest first; a year's annual period after its months).
struct TaxObligationDetails
{
    database::TaxObligation obligation;
    QList<database::TaxDecision> decisions;
    QList<database::TaxReference> references;
    QList<database::TaxPeriod> periods;

    friend bool operator==(const TaxObligationDetails &, const TaxObligationDetails &) = default;
};

struct TaxObligationOverview
{
    database::TaxObligation obligation;

    friend bool operator==(const TaxObligationOverview &, const TaxObligationOverview &) = default;
};

struct UpcomingTaxDeadline
{
    database::TaxObligation obligation;
    database::TaxPeriod period;

    // Due before the calendar day of time began.
    bool isOverdueAt(const DateTime &time) const;

    friend bool operator==(const UpcomingTaxDeadline &, const UpcomingTaxDeadline &) = default;
};

// The read side of tax_obligations, tax_decisions, tax_references and tax_periods; it never
// writes. Every read also has a form over a caller's Session (a transaction of the service).
// The watches deliver a first value, then one after every committed write to a table they read
// (the whole table counts), on the context's thread.
class TaxRepository
{
public:
    explicit TaxRepository(std::shared_ptr<database::AppDatabase> database);

    QFuture<std::optional<database::TaxObligation>> findObligation(qint64 obligationId) const;
    static std::optional<database::TaxObligation> findObligation(database::Session &session, qint64 obligationId);
    QFuture<std::optional<database::TaxPeriod>> findPeriod(qint64 periodId) const;
    static std::optional<database::TaxPeriod> findPeriod(database::Session &session, qint64 periodId);
    // Four reads in one job; none when the obligation does not exist.
    QFuture<std::optional<TaxObligationDetails>> getDetails(qint64 obligationId) const;
    static std::optional<TaxObligationDetails> getDetails(database::Session &session, qint64 obligationId);
    static QList<database::TaxObligation> allObligations(database::Session &session);

    database::WatchSubscription watchDetails(QObject *context, qint64 obligationId,
                                             std::function<void(std::optional<TaxObligationDetails>)> onValue,
                                             std::function<void(std::exception_ptr)> onError = {}) const;
    // Every obligation, active or not, in the table's order.
    database::WatchSubscription watchDecisions(QObject *context,
                                               std::function<void(QList<TaxObligationDetails>)> onValue,
                                               std::function<void(std::exception_ptr)> onError = {}) const;
    // The active obligations by name.
    database::WatchSubscription watchOverview(QObject *context,
                                              std::function<void(QList<TaxObligationOverview>)> onValue,
                                              std::function<void(std::exception_ptr)> onError = {}) const;
    // Unpaid visible periods of active obligations by due date: every overdue one, and of the
    // rest only each obligation's earliest. now stays fixed for the life of the watch; the
    // provider is rebuilt at each local midnight so yesterday's deadline turns overdue.
    database::WatchSubscription watchUpcomingDeadlines(QObject *context, DateTime now,
                                                       std::function<void(QList<UpcomingTaxDeadline>)> onValue,
                                                       std::function<void(std::exception_ptr)> onError = {}) const;
    static QList<UpcomingTaxDeadline> upcomingDeadlines(database::Session &session, const DateTime &now);

private:
    std::shared_ptr<database::AppDatabase> m_database;
};

} // namespace korvik::taxes
