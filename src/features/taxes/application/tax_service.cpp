/*
 * Saves tax obligations together with their yearly decisions, payment references, schedule and
 * periods. Each operation has a coroutine entry point that moves its arguments into a lambda and
 * runs a Session overload of the same name inside a database transaction. The Session overloads do
 * the checks and the writes, and call one another or the shared steps on the same session, so a
 * save can combine several of them. Order matters within a save: the obligation's definition is
 * written before its schedule, and the periods are reassessed last, because later steps read rows
 * that earlier ones wrote.
 */
#include "features/taxes/application/tax_service.h"
#include "features/taxes/application/tax_service_steps.h"

#include "core/database/app_database.h"
#include "core/database/rows/tax_decision.h"
#include "core/database/rows/tax_reference.h"
#include "core/database/session.h"
#include "core/errors/errors.h"
#include "core/platform/clock.h"
#include "features/taxes/data/tax_repository.h"

#include <QCoro/QCoroFuture>

namespace korvik::taxes {

using database::Filter;
using database::Session;
using database::SqlValue;
using database::TaxDecision;
using database::TaxDecisionsCompanion;
using database::TaxObligation;
using database::TaxObligationsCompanion;
using database::TaxPeriodsCompanion;
using database::TaxReferencesCompanion;

namespace {

// Texts that are blank after trimming are skipped, so a pair such as 2024 with two spaces writes
// no row. This only adds rows: a caller that replaces a decision's references must remove the old
// ones first, as updateDecision does.
void insertReferences(Session &session, qint64 decisionId, const QList<QPair<int, QString>> &references)
{
    for (const auto &[year, text] : references) {
        const QString reference = text.trimmed();
        if (reference.isEmpty())
            continue;
        const TaxReferencesCompanion row = TaxReferencesCompanion::insert(decisionId, year, reference);
        session.insert(QStringLiteral("tax_references"), row.toColumns(), row.toString());
    }
}

// The decision row goes in first because its generated id is what the reference rows point to.
// Texts are trimmed and the effective date is cut to its calendar day, the same normalising that
// updateDecision applies.
void insertDecision(Session &session, qint64 obligationId, const TaxDecisionInput &decision, const DateTime &now)
{
    TaxDecisionsCompanion::InsertOptions options;
    options.createdAt = now;
    const TaxDecisionsCompanion row = TaxDecisionsCompanion::insert(
        obligationId, decision.year, decision.amountMinor, decision.recipient.trimmed(), decision.account.trimmed(),
        decision.paymentCode.trimmed(), decision.model.trimmed(), decision.purpose.trimmed(),
        steps::calendarDay(decision.effectiveFrom), now, std::move(options));
    const qint64 decisionId = session.insert(QStringLiteral("tax_decisions"), row.toColumns(), row.toString());
    insertReferences(session, decisionId, decision.references);
}

// The recurrence and due fields of a decision's save, the stored ones where none are given.
struct ResolvedDefinition
{
    TaxRecurrence recurrence;
    std::optional<int> annualDueMonth;
    std::optional<int> annualDueDay;
    std::optional<DateTime> oneTimeDueDate;
};

// Each field falls back on its own, so a partial definition mixes with the stored row: with month
// 3 and day 31 stored and only day 15 given, the result is month 3, day 15. An absent field
// therefore means "keep" and cannot clear a stored value; due fields are dropped by changing the
// recurrence, in updateObligationDefinition.
ResolvedDefinition resolveDefinition(const TaxObligation &stored, const TaxObligationDefinition &definition)
{
    ResolvedDefinition resolved;
    // The argument of value_or is evaluated even when a recurrence is given, so the stored code is
    // converted on every call.
    resolved.recurrence = definition.recurrence.value_or(taxRecurrenceFromDatabase(stored.recurrenceType));
    resolved.annualDueMonth =
        definition.annualDueMonth
            ? definition.annualDueMonth
            : (stored.annualDueMonth ? std::optional<int>(int(*stored.annualDueMonth)) : std::nullopt);
    resolved.annualDueDay = definition.annualDueDay
                                ? definition.annualDueDay
                                : (stored.annualDueDay ? std::optional<int>(int(*stored.annualDueDay)) : std::nullopt);
    resolved.oneTimeDueDate = definition.oneTimeDueDate ? definition.oneTimeDueDate : stored.oneTimeDueDate;
    return resolved;
}

// Messages from both validators are collected before throwing, so the user sees all problems at
// once. Due fields are checked after resolving, which lets a definition omit a value the row
// already holds. The name has no such fallback and must come with the definition.
void validateDecisionSave(const TaxDecisionInput &decision, const TaxObligationDefinition &definition,
                          const ResolvedDefinition &resolved)
{
    QStringList messages = validateTaxDecision(decision);
    messages << validateTaxObligationDefinition(definition.name, resolved.recurrence, resolved.annualDueMonth,
                                                resolved.annualDueDay, resolved.oneTimeDueDate);
    if (!messages.isEmpty())
        throw TaxValidationException(messages);
}

// Only the due fields that suit the resolved recurrence carry a value. Annual keeps month and day,
// one-time keeps its date, and monthly or quarterly leave all three empty, even if
// resolveDefinition carried old ones over from the stored row.
void updateObligationDefinition(Session &session, qint64 obligationId, const TaxObligationDefinition &definition,
                                const ResolvedDefinition &resolved, const DateTime &now)
{
    TaxObligationsCompanion values;
    values.name = definition.name.trimmed();
    values.recurrenceType = taxRecurrenceCode(resolved.recurrence);
    const bool annual = resolved.recurrence == TaxRecurrence::annual;
    const bool oneTime = resolved.recurrence == TaxRecurrence::oneTime;
    values.annualDueMonth =
        annual && resolved.annualDueMonth ? std::optional<qint64>(*resolved.annualDueMonth) : std::optional<qint64>();
    values.annualDueDay =
        annual && resolved.annualDueDay ? std::optional<qint64>(*resolved.annualDueDay) : std::optional<qint64>();
    values.oneTimeDueDate = oneTime && resolved.oneTimeDueDate
                                ? std::optional<DateTime>(steps::calendarDay(*resolved.oneTimeDueDate))
                                : std::optional<DateTime>();
    values.updatedAt = now;
    session.update(QStringLiteral("tax_obligations"), values.toColumns(),
                   Filter::eq(QStringLiteral("id"), obligationId), values.toString());
}

} // namespace

// The value is converted to local time before its date is taken, so the day is the one the user
// sees. In a zone one hour ahead of UTC, 4 March 23:30 UTC becomes the start of 5 March.
DateTime steps::calendarDay(const DateTime &value)
{
    return DateTime::startOfDay(value.toLocal().date());
}

// Throws StateError with the caller's message when no row is found. The result is a copy, so it
// goes stale once the row is updated; addDecision calls this again after the schedule is written
// for that reason.
TaxObligation steps::requireObligation(Session &session, qint64 obligationId, const QString &message)
{
    std::optional<TaxObligation> obligation = TaxRepository::findObligation(session, obligationId);
    if (!obligation)
        throw StateError(message);
    return *obligation;
}

database::TaxPeriod steps::requirePeriod(Session &session, qint64 periodId)
{
    std::optional<database::TaxPeriod> period = TaxRepository::findPeriod(session, periodId);
    if (!period)
        throw StateError(QStringLiteral("Poreski period ne postoji."));
    return *period;
}

bool steps::isQuarterly(const TaxObligation &obligation)
{
    return taxRecurrenceFromDatabase(obligation.recurrenceType) == TaxRecurrence::quarterly;
}

// Writes the schedule exactly as given: no validation, no merging of deleted years, no change to
// updatedAt or to period due dates. Callers must pass a complete schedule decoded from the stored
// one, since the whole JSON is replaced. updateSchedule is the route for a schedule edited by the
// user.
void steps::storeSchedule(Session &session, qint64 obligationId, const TaxSchedule &schedule)
{
    TaxObligationsCompanion values;
    values.scheduleJson = std::optional<QString>(schedule.encode());
    session.update(QStringLiteral("tax_obligations"), values.toColumns(),
                   Filter::eq(QStringLiteral("id"), obligationId), values.toString());
}

TaxService::TaxService(std::shared_ptr<database::AppDatabase> database, std::shared_ptr<TaxRepository> repository,
                       std::shared_ptr<const platform::Clock> clock)
    : m_database(std::move(database)), m_repository(std::move(repository)), m_clock(std::move(clock))
{
}

// Validation runs before the transaction opens, so rejected input causes no writes. The id
// returned by the lambda is passed out as the method's result.
qint64 TaxService::createObligation(Session &session, const TaxObligationInput &input, const DateTime &now)
{
    const QStringList messages = validateTaxObligation(input);
    if (!messages.isEmpty())
        throw TaxValidationException(messages);
    return session.transaction([&](Session &s) {
        TaxObligationsCompanion::InsertOptions options;
        options.scheduleJson = std::optional<QString>(input.schedule.encode());
        options.annualDueMonth =
            input.annualDueMonth ? std::optional<qint64>(*input.annualDueMonth) : std::optional<qint64>();
        options.annualDueDay =
            input.annualDueDay ? std::optional<qint64>(*input.annualDueDay) : std::optional<qint64>();
        options.oneTimeDueDate = input.oneTimeDueDate
                                     ? std::optional<DateTime>(steps::calendarDay(*input.oneTimeDueDate))
                                     : std::optional<DateTime>();
        options.createdAt = now;
        options.updatedAt = now;
        const TaxObligationsCompanion row =
            TaxObligationsCompanion::insert(input.name.trimmed(), taxRecurrenceCode(input.recurrence),
                                            steps::calendarDay(input.validFrom), std::move(options));
        const qint64 obligationId = s.insert(QStringLiteral("tax_obligations"), row.toColumns(), row.toString());
        insertDecision(s, obligationId, input.decision, now);
        // Payments are applied to the decision's year only after that year's periods have been
        // generated. Without initial payments no periods are created here.
        if (!input.initialPayments.isEmpty()) {
            generateDecisionYear(s, obligationId, input.decision.year, now);
            applyInitialPayments(s, obligationId, input.decision.year, input.initialPayments, now);
        }
        return obligationId;
    });
}

// Everything is read, resolved and validated before the first write. The definition must be stored
// before updateSchedule runs, because that method reads the recurrence back from the row: if one
// save switches monthly to quarterly, the due dates are then already computed by the quarterly
// rule.
void TaxService::addDecision(Session &session, qint64 obligationId, const TaxDecisionInput &decision,
                             const DateTime &now, const TaxObligationDefinition &definition)
{
    session.transaction([&](Session &s) {
        const TaxObligation stored =
            steps::requireObligation(s, obligationId, QStringLiteral("Poreska obaveza ne postoji."));
        const ResolvedDefinition resolved = resolveDefinition(stored, definition);
        validateDecisionSave(decision, definition, resolved);
        updateObligationDefinition(s, obligationId, definition, resolved, now);
        insertDecision(s, obligationId, decision, now);
        updateSchedule(s, obligationId, definition.schedule, now);
        // A decision for a year the user deleted makes that year count again.
        TaxSchedule current = TaxSchedule::decode(
            steps::requireObligation(s, obligationId, QStringLiteral("Obaveza ne postoji.")).scheduleJson);
        // The schedule is read again instead of taken from the earlier copy, which would overwrite
        // what updateSchedule has just saved. That method carries the stored deleted years over,
        // so the year has to be taken out here explicitly.
        if (current.deletedDecisionYears.contains(decision.year)) {
            current.deletedDecisionYears.removeAll(decision.year);
            steps::storeSchedule(s, obligationId, current);
        }
        // Runs after the year is restored and the schedule saved, so it works on the final state.
        // The last argument is always true here, while updateDecision passes whether the amount
        // changed.
        steps::reassessExistingPeriods(s, obligationId, decision.year, now, true);
    });
}

// Edits the decision row in place and keeps its id. A missing obligation is reported before a
// missing decision, and validation comes after both lookups but before any write.
void TaxService::updateDecision(Session &session, qint64 decisionId, qint64 obligationId,
                                const TaxDecisionInput &decision, const DateTime &now,
                                const TaxObligationDefinition &definition)
{
    session.transaction([&](Session &s) {
        const TaxObligation stored =
            steps::requireObligation(s, obligationId, QStringLiteral("Poreska obaveza ne postoji."));
        // Both ids are matched, so a decision that belongs to another obligation counts as not
        // existing.
        const QList<database::SqlRow> rows =
            s.rawSelect(QStringLiteral("SELECT * FROM tax_decisions WHERE id = ? AND obligation_id = ?"),
                        {SqlValue(decisionId), SqlValue(obligationId)});
        if (rows.isEmpty())
            throw StateError(QStringLiteral("Poresko rešenje ne postoji."));
        // Keeps the year and amount from before the update; the reassessment at the end compares
        // them with the new ones.
        const TaxDecision old = TaxDecision::fromSqlRow(rows.first());
        const ResolvedDefinition resolved = resolveDefinition(stored, definition);
        validateDecisionSave(decision, definition, resolved);
        updateObligationDefinition(s, obligationId, definition, resolved, now);
        TaxDecisionsCompanion values;
        values.decisionYear = qint64(decision.year);
        values.amountMinor = decision.amountMinor;
        values.recipient = decision.recipient.trimmed();
        values.recipientAccount = decision.account.trimmed();
        values.paymentCode = decision.paymentCode.trimmed();
        values.model = decision.model.trimmed();
        values.purposeTemplate = decision.purpose.trimmed();
        values.effectiveFrom = steps::calendarDay(decision.effectiveFrom);
        values.enteredAt = now;
        s.update(QStringLiteral("tax_decisions"), values.toColumns(), Filter::eq(QStringLiteral("id"), decisionId),
                 values.toString());
        // References are replaced as a whole, not matched one by one. An empty list, or one with
        // only blank texts, leaves the decision without any.
        s.remove(QStringLiteral("tax_references"), Filter::eq(QStringLiteral("decision_id"), decisionId));
        insertReferences(s, decisionId, decision.references);
        updateSchedule(s, obligationId, definition.schedule, now);
        // Starts from the earlier of the old and new years so that both are covered when a
        // decision moves: 2023 to 2025 and 2025 to 2023 both start at 2023. The flag is true only
        // if the amount differs; a new recipient alone passes false.
        steps::reassessExistingPeriods(s, obligationId, std::min(int(old.decisionYear), decision.year), now,
                                       old.amountMinor != decision.amountMinor);
    });
}

// Stores the schedule and then moves the due dates of unpaid periods to match it. An invalid
// schedule is rejected before this method writes anything.
void TaxService::updateSchedule(Session &session, qint64 obligationId, const TaxSchedule &schedule, const DateTime &now)
{
    schedule.validate();
    session.transaction([&](Session &s) {
        const TaxObligation stored = steps::requireObligation(s, obligationId, QStringLiteral("Obaveza ne postoji."));
        // The deleted years come from the stored schedule and not from the caller's, so editing
        // due days can neither bring back a deleted year nor mark one as deleted.
        const TaxSchedule kept =
            schedule.withDeletedDecisionYears(TaxSchedule::decode(stored.scheduleJson).deletedDecisionYears);
        TaxObligationsCompanion values;
        values.scheduleJson = std::optional<QString>(kept.encode());
        values.updatedAt = now;
        s.update(QStringLiteral("tax_obligations"), values.toColumns(), Filter::eq(QStringLiteral("id"), obligationId),
                 values.toString());
        const TaxRecurrence recurrence = taxRecurrenceFromDatabase(stored.recurrenceType);
        // For other recurrences the schedule is still saved, but existing due dates stay as they
        // are.
        if (stored.recurrenceType != QLatin1String("monthly") && stored.recurrenceType != QLatin1String("quarterly"))
            return;
        // Periods with any status other than unpaid keep the due date they had.
        for (const database::SqlRow &row :
             s.rawSelect(QStringLiteral("SELECT * FROM tax_periods WHERE obligation_id = ? AND status = 'unpaid'"),
                         {SqlValue(obligationId)})) {
            const database::TaxPeriod period = database::TaxPeriod::fromSqlRow(row);
            TaxPeriodsCompanion periodValues;
            periodValues.dueDate = DateTime::startOfDay(kept.due(
                int(period.obligationYear), int(period.obligationMonth), recurrence == TaxRecurrence::quarterly));
            periodValues.updatedAt = now;
            s.update(QStringLiteral("tax_periods"), periodValues.toColumns(),
                     Filter::eq(QStringLiteral("id"), period.id), periodValues.toString());
        }
    });
}

// Removes a decision with its references and all periods of its year, whatever their status. The
// obligation goes too if nothing else hangs on it; otherwise the year is recorded as deleted in
// the schedule, a mark that addDecision lifts when a decision for that year is added again.
void TaxService::deleteDecision(Session &session, qint64 decisionId, int decisionYear, qint64 obligationId)
{
    session.transaction([&](Session &s) {
        const std::optional<TaxObligationDetails> details = TaxRepository::getDetails(s, obligationId);
        // Without details the iterator is only a placeholder; the next check tests details first,
        // so it is never compared or dereferenced.
        const auto chosen = details ? std::find_if(details->decisions.begin(), details->decisions.end(),
                                                   [decisionId](const TaxDecision &d) { return d.id == decisionId; })
                                    : QList<TaxDecision>::const_iterator();
        if (!details || chosen == details->decisions.end())
            throw StateError(QStringLiteral("Izabrano poresko rešenje ne postoji."));
        if (chosen->decisionYear != decisionYear)
            throw StateError(QStringLiteral("Izabrano rešenje ne pripada označenoj godini."));
        // The count includes the chosen decision, so 1 is the normal case and 2 stops the
        // deletion. Periods are removed by obligation and year alone, which would also take those
        // of a second decision for that year.
        const auto sameYear =
            std::count_if(details->decisions.begin(), details->decisions.end(),
                          [decisionYear](const TaxDecision &d) { return d.decisionYear == decisionYear; });
        if (sameYear > 1)
            throw StateError(QStringLiteral("Više rešenja deli isti period. Brisanje nije bezbedno."));
        s.remove(QStringLiteral("tax_periods"),
                 Filter::eq(QStringLiteral("obligation_id"), obligationId) &&
                     Filter::eq(QStringLiteral("obligation_year"), qint64(decisionYear)));
        s.remove(QStringLiteral("tax_references"), Filter::eq(QStringLiteral("decision_id"), decisionId));
        s.remove(QStringLiteral("tax_decisions"), Filter::eq(QStringLiteral("id"), decisionId));
        const bool periodsLeft =
            !s.rawSelect(QStringLiteral("SELECT id FROM tax_periods WHERE obligation_id = ? LIMIT 1"),
                         {SqlValue(obligationId)})
                 .isEmpty();
        // The details were loaded before the deletions, so a size of 1 means the chosen decision
        // was the last one. Periods can still remain: if the only decision was for 2023 and
        // periods exist for 2024, the obligation is kept.
        if (details->decisions.size() == 1 && !periodsLeft) {
            s.remove(QStringLiteral("tax_obligations"), Filter::eq(QStringLiteral("id"), obligationId));
            return;
        }
        TaxSchedule schedule = TaxSchedule::decode(details->obligation.scheduleJson);
        if (!schedule.deletedDecisionYears.contains(decisionYear))
            schedule.deletedDecisionYears.append(decisionYear);
        steps::storeSchedule(s, obligationId, schedule);
    });
}

// Arguments are taken by value and moved into the lambda, so the work owns its data while the
// coroutine is suspended and the caller's objects need not outlive the call. The lambda captures
// no service object, as the Session overloads need none. The transaction they open themselves runs
// inside this one.
QCoro::Task<qint64> TaxService::createObligation(TaxObligationInput input, DateTime now) const
{
    auto work = [input = std::move(input), now](Session &session) { return createObligation(session, input, now); };
    co_return co_await m_database->transaction(std::move(work));
}

QCoro::Task<> TaxService::addDecision(qint64 obligationId, TaxDecisionInput decision, DateTime now,
                                      TaxObligationDefinition definition) const
{
    auto work = [obligationId, decision = std::move(decision), now, definition = std::move(definition)](
                    Session &session) { addDecision(session, obligationId, decision, now, definition); };
    co_await m_database->transaction(std::move(work));
}

QCoro::Task<> TaxService::updateDecision(qint64 decisionId, qint64 obligationId, TaxDecisionInput decision,
                                         DateTime now, TaxObligationDefinition definition) const
{
    auto work = [decisionId, obligationId, decision = std::move(decision), now, definition = std::move(definition)](
                    Session &session) { updateDecision(session, decisionId, obligationId, decision, now, definition); };
    co_await m_database->transaction(std::move(work));
}

// Only the schedule is changed on this path; the recurrence that decides the due-date rule is the
// one already stored.
QCoro::Task<> TaxService::updateSchedule(qint64 obligationId, TaxSchedule schedule, DateTime now) const
{
    auto work = [obligationId, schedule = std::move(schedule), now](Session &session) {
        updateSchedule(session, obligationId, schedule, now);
    };
    co_await m_database->transaction(std::move(work));
}

QCoro::Task<> TaxService::deleteDecision(qint64 decisionId, int decisionYear, qint64 obligationId) const
{
    auto work = [decisionId, decisionYear, obligationId](Session &session) {
        deleteDecision(session, decisionId, decisionYear, obligationId);
    };
    co_await m_database->transaction(std::move(work));
}

// The number returned by the Session overload is passed through the transaction to the awaiting
// caller.
QCoro::Task<int> TaxService::ensureGeneratedPeriods(DateTime now) const
{
    auto work = [now](Session &session) { return ensureGeneratedPeriods(session, now); };
    co_return co_await m_database->transaction(std::move(work));
}

QCoro::Task<int> TaxService::generateDecisionYear(qint64 obligationId, int year, DateTime now) const
{
    auto work = [obligationId, year, now](Session &session) {
        return generateDecisionYear(session, obligationId, year, now);
    };
    co_return co_await m_database->transaction(std::move(work));
}

} // namespace korvik::taxes
