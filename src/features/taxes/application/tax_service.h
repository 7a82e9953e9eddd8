#pragma once

#include "core/database/rows/tax_decision.h"
#include "core/database/rows/tax_obligation.h"
#include "core/database/rows/tax_period.h"
#include "core/time/date_time.h"
#include "features/taxes/domain/tax_inputs.h"
#include "features/taxes/domain/tax_schedule.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

namespace korvik::database {
class AppDatabase;
class Session;
} // namespace korvik::database

namespace korvik::platform {
class Clock;
}

namespace korvik::taxes {

class TaxRepository;

// The decision and reference that apply to one year of an obligation.
struct TaxConfiguration
{
    database::TaxDecision decision;
    std::optional<QString> reference;
};

// How the obligation's definition changes with a decision: the given name, and the
// recurrence and due fields that fall back to the stored ones when not given.
struct TaxObligationDefinition
{
    QString name;
    std::optional<int> annualDueMonth;
    std::optional<int> annualDueDay;
    std::optional<DateTime> oneTimeDueDate;
    TaxSchedule schedule;
    std::optional<TaxRecurrence> recurrence;
};

// The one writer of the four tax tables: obligations and decisions, period generation with
// reassessment, payments and corrections. Every operation has a form over a caller's Session
// that joins its transaction (the form, the import); the task forms open one of their own
// where the operation is atomic. A failure anywhere rolls back all four tables.
class TaxService
{
public:
    TaxService(std::shared_ptr<database::AppDatabase> database, std::shared_ptr<TaxRepository> repository,
               std::shared_ptr<const platform::Clock> clock);

    QCoro::Task<qint64> createObligation(TaxObligationInput input, DateTime now) const;
    static qint64 createObligation(database::Session &session, const TaxObligationInput &input, const DateTime &now);
    QCoro::Task<> addDecision(qint64 obligationId, TaxDecisionInput decision, DateTime now,
                              TaxObligationDefinition definition) const;
    static void addDecision(database::Session &session, qint64 obligationId, const TaxDecisionInput &decision,
                            const DateTime &now, const TaxObligationDefinition &definition);
    QCoro::Task<> updateDecision(qint64 decisionId, qint64 obligationId, TaxDecisionInput decision, DateTime now,
                                 TaxObligationDefinition definition) const;
    static void updateDecision(database::Session &session, qint64 decisionId, qint64 obligationId,
                               const TaxDecisionInput &decision, const DateTime &now,
                               const TaxObligationDefinition &definition);
    QCoro::Task<> updateSchedule(qint64 obligationId, TaxSchedule schedule, DateTime now) const;
    static void updateSchedule(database::Session &session, qint64 obligationId, const TaxSchedule &schedule,
                               const DateTime &now);
    QCoro::Task<> deleteDecision(qint64 decisionId, int decisionYear, qint64 obligationId) const;
    static void deleteDecision(database::Session &session, qint64 decisionId, int decisionYear, qint64 obligationId);

    // Catches every active obligation up to today; returns the number of periods inserted.
    QCoro::Task<int> ensureGeneratedPeriods(DateTime now) const;
    static int ensureGeneratedPeriods(database::Session &session, const DateTime &now);
    QCoro::Task<int> generateDecisionYear(qint64 obligationId, int year, DateTime now) const;
    static int generateDecisionYear(database::Session &session, qint64 obligationId, int year, const DateTime &now);

    // The task form stamps the workspace clock's current time.
    QCoro::Task<> markPaid(qint64 periodId, std::optional<qint64> amountMinor, std::optional<DateTime> paidDate,
                           std::optional<QString> note) const;
    static void markPaid(database::Session &session, qint64 periodId, std::optional<qint64> amountMinor,
                         const std::optional<DateTime> &paidDate, const std::optional<QString> &note,
                         const DateTime &now);
    QCoro::Task<> markUnpaid(qint64 periodId, DateTime now) const;
    static void markUnpaid(database::Session &session, qint64 periodId, const DateTime &now);
    QCoro::Task<> markCorrectionPaid(qint64 periodId, DateTime now) const;
    static void markCorrectionPaid(database::Session &session, qint64 periodId, const DateTime &now);
    QCoro::Task<> applyInitialPayments(qint64 obligationId, int year,
                                       QList<QPair<int, std::optional<DateTime>>> payments, DateTime now) const;
    static void applyInitialPayments(database::Session &session, qint64 obligationId, int year,
                                     const QList<QPair<int, std::optional<DateTime>>> &payments, const DateTime &now);

    static std::optional<TaxConfiguration> resolveConfiguration(database::Session &session, qint64 obligationId,
                                                                int year);
    static std::optional<QString> tryBuildQr(qint64 amountMinor, const database::TaxDecision &decision,
                                             const std::optional<QString> &payer, const QString &purpose,
                                             const std::optional<QString> &reference);
    static std::optional<QString> payer(database::Session &session);

private:
    std::shared_ptr<database::AppDatabase> m_database;
    std::shared_ptr<TaxRepository> m_repository;
    std::shared_ptr<const platform::Clock> m_clock;
};

} // namespace korvik::taxes
