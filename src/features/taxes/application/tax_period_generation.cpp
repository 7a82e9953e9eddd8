/*
 * Creates the missing tax periods of obligations and keeps existing ones in line with their
 * decisions. The catch-up over all active obligations and the run for one decision year both put
 * an obligation's data into a Candidate and call generatePeriod for each month to try. A period is
 * identified by year and month, where quarters use 3, 6, 9 and 12, and annual and one-time periods
 * use 0. The configuration of a year, a decision with an optional reference, supplies amounts,
 * purposes and QR texts. Reassessment applies changed decisions to periods already stored.
 */
#include "features/taxes/application/tax_service.h"
#include "features/taxes/application/tax_service_steps.h"

#include "core/database/session.h"
#include "core/documents/ips_qr_payload.h"
#include "features/taxes/data/tax_repository.h"
#include "features/taxes/domain/tax_correction.h"
#include "features/taxes/domain/tax_labels.h"
#include "features/taxes/domain/tax_payment_data.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QStringList>

namespace korvik::taxes {

using database::Session;
using database::SqlRow;
using database::SqlValue;
using database::TaxDecision;
using database::TaxObligation;
using database::TaxPeriod;
using database::TaxPeriodsCompanion;

// The configuration of a year over a schedule already decoded (a catch-up reads each once).
std::optional<TaxConfiguration> resolveWithSchedule(Session &session, qint64 obligationId, int year,
                                                    const TaxSchedule &schedule);

namespace {

// Month 0 keeps the plain period label even for a quarterly obligation, since it names no quarter.
QString periodLabelOf(const TaxObligation &obligation, int year, int month)
{
    if (month != 0 && steps::isQuarterly(obligation))
        return taxQuarterLabel(year, month);
    return taxPeriodLabel(year, month);
}

// The (year, month) keys of an obligation's periods, read in one statement: a catch-up asks
// for every month since the obligation began, nearly all of them already there.
QSet<QPair<int, int>> existingPeriodKeys(Session &session, qint64 obligationId)
{
    QSet<QPair<int, int>> keys;
    session.rawSelectEach(
        QStringLiteral("SELECT obligation_year, obligation_month FROM tax_periods WHERE obligation_id = ?"),
        {SqlValue(obligationId)}, [&keys](const SqlRow &row) {
            // A NULL month equals no month in SQL, so it is no key here either.
            const std::optional<qint64> year = database::readInteger(row.valueAt(0));
            const std::optional<qint64> month = database::readInteger(row.valueAt(1));
            if (year && month)
                keys.insert({static_cast<int>(*year), static_cast<int>(*month)});
        });
    return keys;
}

void updatePeriod(Session &session, qint64 periodId, const TaxPeriodsCompanion &values)
{
    session.update(QStringLiteral("tax_periods"), values.toColumns(),
                   database::Filter::eq(QStringLiteral("id"), periodId), values.toString());
}

// One period of the obligation, when it may be generated, does not exist yet and a decision
// applies to its year; 1 when a row was inserted.
// What generation reads of one obligation, once per run rather than once per month.
struct Candidate
{
    // A reference, so the obligation must outlive the candidate; the schedule is a copy.
    const TaxObligation &obligation;
    TaxSchedule schedule;
    QDate validFrom;
    QDate today;
    bool quarterly;
    // The periods the obligation already has; generation adds each row it inserts.
    QSet<QPair<int, int>> existing;
};

// Tries one period and returns 0 or 1, so callers can add up the results. The checks on data
// already in memory come first, and the decision is queried only for a period that is really
// absent.
int generatePeriod(Session &session, const QDate &due, int month, const DateTime &now, Candidate &candidate, int year,
                   const std::optional<QString> &payerText)
{
    const TaxObligation &obligation = candidate.obligation;
    const TaxSchedule &schedule = candidate.schedule;
    if (!taxPeriodCanGenerateOn(obligation.recurrenceType, candidate.validFrom, year, month, candidate.today))
        return 0;
    // The month in which the period begins: 5 stays 5 for a monthly one, 6 becomes 4 for a
    // quarter, and 0 becomes 1 for a whole year.
    const int firstMonth = month == 0 ? 1 : (candidate.quarterly ? month - 2 : month);
    // Compares the period's first day with the end date. With an end of 10 May 2025 the quarter
    // from 1 April is still generated, and the one from 1 July is not. The lower bound of 1 keeps
    // the date valid.
    if (schedule.endDate && QDate(year, std::max(firstMonth, 1), 1) > *schedule.endDate)
        return 0;
    if (candidate.existing.contains({year, month}))
        return 0;
    const std::optional<TaxConfiguration> configuration = resolveWithSchedule(session, obligation.id, year, schedule);
    // Without a decision nothing is stored, so a later run can still create the period once a
    // decision exists.
    if (!configuration)
        return 0;
    const TaxDecision &decision = configuration->decision;
    const QString purpose = expandTaxPurpose(decision.purposeTemplate, month, candidate.quarterly, year);
    TaxPeriodsCompanion::InsertOptions options;
    options.obligationMonth = qint64(month);
    options.payer = payerText;
    options.referenceNumber = configuration->reference;
    options.qrPayload =
        TaxService::tryBuildQr(decision.amountMinor, decision, payerText, purpose, configuration->reference);
    options.createdAt = now;
    options.updatedAt = now;
    const TaxPeriodsCompanion row = TaxPeriodsCompanion::insert(
        obligation.id, year, periodLabelOf(obligation, year, month), DateTime::startOfDay(due), decision.amountMinor,
        decision.amountMinor, decision.recipient, decision.recipientAccount, decision.paymentCode, decision.model,
        purpose, std::move(options));
    session.insert(QStringLiteral("tax_periods"), row.toColumns(), row.toString());
    // Keeps the key set in step with the table, so the same period is not inserted twice in one
    // run.
    candidate.existing.insert({year, month});
    return 1;
}

// Keeps the purposes of unpaid periods in line with their decision's template (after a change
// of recurrence, for one), rebuilding the QR text from the period's own data.
void refreshUnpaidPurposes(Session &session, const DateTime &now)
{
    // Every catch-up runs this over all unpaid periods, so an obligation and the configuration
    // of one of its years are read once per run, not once per period.
    QHash<qint64, TaxObligation> obligations;
    // Schedules are decoded once per obligation, as several years may need the same one.
    QHash<qint64, TaxSchedule> schedules;
    for (const TaxObligation &obligation : TaxRepository::allObligations(session)) {
        obligations.insert(obligation.id, obligation);
        schedules.insert(obligation.id, TaxSchedule::decode(obligation.scheduleJson));
    }
    // A year without a decision is cached too, as an empty optional, so it is not queried again
    // for its other periods.
    QHash<QPair<qint64, int>, std::optional<TaxConfiguration>> configurations;

    // Only what the purpose depends on is read of every period; a period whose purpose changes
    // is read whole.
    const QList<SqlRow> rows =
        session.rawSelect(QStringLiteral("SELECT id, obligation_id, obligation_year, obligation_month, purpose FROM "
                                         "tax_periods WHERE status = 'unpaid'"));
    for (const SqlRow &row : rows) {
        const qint64 obligationId = database::readInteger(row.valueAt(1)).value_or(0);
        const auto obligation = obligations.constFind(obligationId);
        // Periods of inactive obligations keep the purpose they have.
        if (obligation == obligations.constEnd() || !obligation->active)
            continue;
        const int year = static_cast<int>(database::readInteger(row.valueAt(2)).value_or(0));
        const int month = static_cast<int>(database::readInteger(row.valueAt(3)).value_or(0));
        const QString storedPurpose = database::readText(row.valueAt(4)).value_or(QString());
        const QPair<qint64, int> key(obligationId, year);
        auto configuration = configurations.find(key);
        if (configuration == configurations.end())
            configuration = configurations.insert(
                key, resolveWithSchedule(session, obligationId, year, schedules.value(obligationId)));
        // When no decision applies, the stored purpose serves as its own template.
        const QString templateText = *configuration ? (*configuration)->decision.purposeTemplate : storedPurpose;
        const QString purpose = expandTaxPurpose(templateText, month, steps::isQuarterly(*obligation), year);
        // Most of the work ends here: an unchanged period is not written, and its update time
        // stays as it was.
        if (purpose == storedPurpose)
            continue;
        std::optional<TaxPeriod> found =
            TaxRepository::findPeriod(session, database::readInteger(row.valueAt(0)).value_or(0));
        if (!found)
            continue;
        TaxPeriod period = std::move(*found);
        // The new purpose must be set before the QR text is built, because that text is made from
        // this period.
        period.purpose = purpose;
        // Stays empty when there is no reference or the data are refused. It is written even then,
        // so no QR text with the old purpose remains.
        std::optional<QString> qr;
        if (period.referenceNumber) {
            try {
                qr = TaxPaymentData::fromPeriod(period).qr();
            } catch (const documents::IpsQrValidationException &) {
                qr.reset();
            }
        }
        TaxPeriodsCompanion values;
        values.purpose = purpose;
        values.qrPayload = qr;
        values.updatedAt = now;
        updatePeriod(session, period.id, values);
    }
}

} // namespace

// For callers that need a single year: reads and decodes the schedule itself. Loops over many
// periods of one obligation can decode it once and use resolveWithSchedule.
std::optional<TaxConfiguration> TaxService::resolveConfiguration(Session &session, qint64 obligationId, int year)
{
    const std::optional<TaxObligation> obligation = TaxRepository::findObligation(session, obligationId);
    return resolveWithSchedule(session, obligationId, year,
                               TaxSchedule::decode(obligation ? obligation->scheduleJson : std::nullopt));
}

// Finds the decision in force for a year and the reference number for that same year. The two are
// looked up separately, so they may belong to different decisions.
std::optional<TaxConfiguration> resolveWithSchedule(Session &session, qint64 obligationId, int year,
                                                    const TaxSchedule &schedule)
{
    // A year whose decision was deleted stays without one; otherwise the query below would let it
    // inherit an earlier decision.
    if (schedule.deletedDecisionYears.contains(year))
        return std::nullopt;
    // A decision holds until a later one replaces it. With decisions for 2023 and 2025, the year
    // 2024 uses 2023, 2026 uses 2025, and 2022 has none. Within one year the last entered wins,
    // then the highest id.
    const QList<SqlRow> decisions =
        session.rawSelect(QStringLiteral("SELECT * FROM tax_decisions WHERE obligation_id = ? AND decision_year <= ? "
                                         "ORDER BY decision_year DESC, entered_at DESC, id DESC LIMIT 1"),
                          {SqlValue(obligationId), SqlValue(qint64(year))});
    if (decisions.isEmpty())
        return std::nullopt;
    TaxConfiguration configuration{TaxDecision::fromSqlRow(decisions.first()), std::nullopt};
    // Unlike the decision, a reference is not carried over: it must be recorded for exactly this
    // year. It may hang on an older decision than the one chosen above, with the newest decision
    // preferred.
    const QList<SqlRow> references = session.rawSelect(
        QStringLiteral("SELECT r.reference_number AS reference FROM tax_references r JOIN tax_decisions d "
                       "ON d.id = r.decision_id WHERE d.obligation_id = ? AND d.decision_year <= ? "
                       "AND r.reference_year = ? ORDER BY d.decision_year DESC, d.entered_at DESC, d.id DESC LIMIT 1"),
        {SqlValue(obligationId), SqlValue(qint64(year)), SqlValue(qint64(year))});
    if (!references.isEmpty())
        configuration.reference = references.first().text(QStringLiteral("reference"));
    return configuration;
}

// Builds the QR text where the data allow it. An empty result is a normal outcome, and the period
// is then stored without a QR text.
std::optional<QString> TaxService::tryBuildQr(qint64 amountMinor, const TaxDecision &decision,
                                              const std::optional<QString> &payerText, const QString &purpose,
                                              const std::optional<QString> &reference)
{
    // A missing or blank reference ends the attempt before any payment data are assembled.
    if (!reference || reference->trimmed().isEmpty())
        return std::nullopt;
    documents::IpsPaymentData data;
    data.amountMinor = amountMinor;
    data.recipient = decision.recipient;
    data.account = decision.recipientAccount;
    data.paymentCode = decision.paymentCode;
    data.model = decision.model;
    data.reference = *reference;
    data.purpose = purpose;
    data.payer = payerText;
    // Only a validation refusal becomes an empty result; any other exception goes on to the
    // caller.
    try {
        return documents::IpsQrPayload::build(data);
    } catch (const documents::IpsQrValidationException &) {
        return std::nullopt;
    }
}

// The payer's text for new periods: the filled company fields joined by spaces. A name "Firma", a
// blank address and the city "Beograd" give "Firma Beograd".
std::optional<QString> TaxService::payer(Session &session)
{
    const QList<SqlRow> rows = session.rawSelect(QStringLiteral("SELECT name, address, city FROM companies LIMIT 1"));
    // No company row gives an absent payer, whereas a row with three blank fields gives an empty
    // text.
    if (rows.isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const QString &column : {QStringLiteral("name"), QStringLiteral("address"), QStringLiteral("city")}) {
        const std::optional<QString> value = rows.first().text(column);
        if (value && !value->trimmed().isEmpty())
            parts << *value;
    }
    return parts.join(QLatin1Char(' '));
}

// The catch-up returns how many periods it added. It can be repeated: periods already present are
// skipped, so a second run with nothing new adds 0. The transaction keeps the refreshed purposes
// and the new rows together, so a failure leaves neither.
int TaxService::ensureGeneratedPeriods(Session &session, const DateTime &now)
{
    return session.transaction([&](Session &s) {
        // Runs before the inserts, as new periods get their purpose from the current template
        // anyway and need no refresh.
        refreshUnpaidPurposes(s, now);
        const std::optional<QString> payerText = payer(s);
        const QDate today = now.toLocal().date();
        const QDate lastMonth = previousCalendarMonth(now).date();
        int inserted = 0;
        for (const TaxObligation &obligation : TaxRepository::allObligations(s)) {
            if (!obligation.active)
                continue;
            const QDate validFrom = obligation.validFrom.toLocal().date();
            const TaxSchedule schedule = TaxSchedule::decode(obligation.scheduleJson);
            // Built anew for each obligation, with a single query for the keys of all its periods.
            Candidate candidate{obligation,
                                schedule,
                                validFrom,
                                today,
                                steps::isQuarterly(obligation),
                                existingPeriodKeys(s, obligation.id)};
            switch (taxRecurrenceFromDatabase(obligation.recurrenceType)) {
            case TaxRecurrence::monthly:
                // Walks over first days of months, so a start on 15 March still includes March,
                // and adding a month never meets a shorter one. The month that contains lastMonth
                // is the final one.
                for (QDate month(validFrom.year(), validFrom.month(), 1); month <= lastMonth;
                     month = month.addMonths(1))
                    inserted += generatePeriod(s, schedule.due(month.year(), month.month()), month.month(), now,
                                               candidate, month.year(), payerText);
                break;
            case TaxRecurrence::quarterly:
                for (int year = validFrom.year(); year <= today.year(); ++year) {
                    for (const int month : {3, 6, 9, 12}) {
                        const QDate first(year, month, 1);
                        // Skips a quarter that ended before the obligation began. With a start on
                        // 20 May 2024, March ended on the 31st and is skipped, while June ends on
                        // the 30th and is tried.
                        if (QDate(year, month, first.daysInMonth()) < validFrom)
                            continue;
                        // Quarters of this year still ahead are passed on as well;
                        // taxPeriodCanGenerateOn decides on them from today's date.
                        inserted +=
                            generatePeriod(s, schedule.due(year, month, true), month, now, candidate, year, payerText);
                    }
                }
                break;
            case TaxRecurrence::annual: {
                const std::optional<qint64> dueMonth = obligation.annualDueMonth;
                const std::optional<qint64> dueDay = obligation.annualDueDay;
                // An annual obligation needs both a due month and a due day. The month must be
                // from 1 to 12, while the day is only fitted to the month's length by clampedDate.
                if (today < validFrom || !dueMonth || !dueDay || *dueMonth < 1 || *dueMonth > 12)
                    break;
                // Only the current year is tried here, under month 0, so the catch-up does not go
                // back to earlier years.
                inserted += generatePeriod(s, clampedDate(today.year(), int(*dueMonth), int(*dueDay)), 0, now,
                                           candidate, today.year(), payerText);
                break;
            }
            case TaxRecurrence::oneTime:
                if (today < validFrom || !obligation.oneTimeDueDate)
                    break;
                // The period belongs to the year of its due date in local time, which need not be
                // the current year.
                inserted += generatePeriod(s, obligation.oneTimeDueDate->toLocal().date(), 0, now, candidate,
                                           obligation.oneTimeDueDate->toLocal().date().year(), payerText);
                break;
            }
        }
        return inserted;
    });
}

// Generates the periods of one given year for one obligation, by the same rules as the catch-up
// since both go through generatePeriod. A missing or inactive obligation adds nothing.
int TaxService::generateDecisionYear(Session &session, qint64 obligationId, int year, const DateTime &now)
{
    return session.transaction([&](Session &s) {
        const std::optional<TaxObligation> obligation = TaxRepository::findObligation(s, obligationId);
        if (!obligation || !obligation->active)
            return 0;
        const TaxRecurrence recurrence = taxRecurrenceFromDatabase(obligation->recurrenceType);
        // The months to try for the year; a single 0 stands for the whole year of an annual or
        // one-time obligation.
        QList<int> months;
        if (recurrence == TaxRecurrence::monthly)
            months = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        else if (recurrence == TaxRecurrence::quarterly)
            months = {3, 6, 9, 12};
        else
            months = {0};
        const QDate validFrom = obligation->validFrom.toLocal().date();
        const TaxSchedule schedule = TaxSchedule::decode(obligation->scheduleJson);
        Candidate candidate{*obligation,
                            schedule,
                            validFrom,
                            now.toLocal().date(),
                            steps::isQuarterly(*obligation),
                            existingPeriodKeys(s, obligationId)};
        const std::optional<QString> payerText = payer(s);
        int inserted = 0;
        for (const int month : months) {
            // Month 0 has no calendar month to compare, so only monthly and quarterly periods are
            // tested against the start.
            if (month != 0) {
                const QDate first(year, month, 1);
                // The last day of the month is compared, so a month in which the obligation begins
                // is kept: a start on 15 March leaves out February and keeps March.
                if (QDate(year, month, first.daysInMonth()) < validFrom)
                    continue;
            }
            QDate due;
            // Each recurrence has its own source for the due date. A `continue` here leaves the
            // month without a period and moves the outer loop on.
            switch (recurrence) {
            case TaxRecurrence::monthly:
                due = schedule.due(year, month);
                break;
            case TaxRecurrence::quarterly:
                due = schedule.due(year, month, true);
                break;
            case TaxRecurrence::oneTime:
                if (!obligation->oneTimeDueDate)
                    continue;
                due = obligation->oneTimeDueDate->toLocal().date();
                break;
            case TaxRecurrence::annual:
                if (!obligation->annualDueMonth || !obligation->annualDueDay || *obligation->annualDueMonth < 1 ||
                    *obligation->annualDueMonth > 12)
                    continue;
                // Reduced to the month's length, as the catch-up does: 29 February of a common year
                // is due on 28 February, not on 1 March after the real deadline.
                due = clampedDate(year, int(*obligation->annualDueMonth), int(*obligation->annualDueDay));
                break;
            }
            inserted += generatePeriod(s, due, month, now, candidate, year, payerText);
        }
        return inserted;
    });
}

// Applies the decisions now in force to periods already stored from a given year on. Unpaid
// periods are overwritten, while paid ones get a correction, and only when the caller asks for it.
// It opens no transaction of its own.
void steps::reassessExistingPeriods(Session &session, qint64 obligationId, int fromYear, const DateTime &now,
                                    bool reassessPaid)
{
    const std::optional<TaxObligation> obligation = TaxRepository::findObligation(session, obligationId);
    if (!obligation)
        return;
    // All rows are loaded before the first update, so the writes below do not disturb the reading.
    const QList<SqlRow> rows = session.rawSelect(
        QStringLiteral("SELECT * FROM tax_periods WHERE obligation_id = ? AND obligation_year >= ? ORDER BY id"),
        {SqlValue(obligationId), SqlValue(qint64(fromYear))});
    for (const SqlRow &row : rows) {
        const TaxPeriod period = TaxPeriod::fromSqlRow(row);
        // Resolved for each period's own year: starting from 2023, a period of 2025 follows a 2025
        // decision if there is one.
        const std::optional<TaxConfiguration> configuration =
            TaxService::resolveConfiguration(session, obligationId, static_cast<int>(period.obligationYear));
        if (!configuration)
            continue;
        const TaxDecision &decision = configuration->decision;
        const QString purpose =
            expandTaxPurpose(decision.purposeTemplate, static_cast<int>(period.obligationMonth),
                             steps::isQuarterly(*obligation), static_cast<int>(period.obligationYear));
        TaxPeriodsCompanion values;
        // Nothing has been paid yet, so the new decision simply replaces the amount, recipient
        // data, purpose and QR text.
        if (period.status == QLatin1String("unpaid")) {
            values.assessedAmountMinor = decision.amountMinor;
            values.recipient = decision.recipient;
            values.recipientAccount = decision.recipientAccount;
            values.paymentCode = decision.paymentCode;
            values.model = decision.model;
            // Here the reference follows the decision even when it is absent, whereas markUnpaid
            // falls back to the stored one.
            values.referenceNumber = configuration->reference;
            values.purpose = purpose;
            values.qrPayload =
                TaxService::tryBuildQr(decision.amountMinor, decision, period.payer, purpose, configuration->reference);
            // A correction makes sense only against a payment, so an unpaid period keeps none.
            values.correctionType = std::optional<QString>();
            values.differenceAmountMinor = std::optional<qint64>();
            values.correctionQrPayload = std::optional<QString>();
        } else {
            // A paid period without a paid amount is not written by any operation; it is left
            // as it is rather than read as paid with nothing.
            if (!reassessPaid || !period.paidAmountMinor)
                continue;
            // Weighs the new amount against what was paid, including a correction settled earlier,
            // so that money already paid is taken into account.
            const PaidPeriodCorrection correction = correctPaidPeriod(
                decision.amountMinor, *period.paidAmountMinor, period.correctionPaid, period.correctionPaidAmountMinor);
            // Leaving here matters: the writes below would otherwise reset a correction that is
            // already paid.
            if (correction.unchanged)
                continue;
            values.assessedAmountMinor = decision.amountMinor;
            // The paid amount comes from the correction's result and not from the stored row. The
            // recipient, purpose and main QR text of a paid period stay as they were.
            values.paidAmountMinor = std::optional<qint64>(correction.paidAmountMinor);
            values.correctionType = correction.correctionType;
            values.differenceAmountMinor = correction.differenceAmountMinor;
            // Only an additional payment gets a QR text, and it covers the difference, not the
            // whole assessed amount. The dereference relies on this correction type always coming
            // with a difference.
            values.correctionQrPayload = correction.correctionType == QStringLiteral("additional_payment")
                                             ? TaxService::tryBuildQr(*correction.differenceAmountMinor, decision,
                                                                      period.payer, purpose, configuration->reference)
                                             : std::optional<QString>();
            // The difference just stored is a new one, so it starts as unpaid. The earlier
            // settlement has already entered the calculation above.
            values.correctionPaid = false;
            values.correctionPaidDate = std::optional<DateTime>();
            values.correctionPaidAmountMinor = std::optional<qint64>();
        }
        values.updatedAt = now;
        updatePeriod(session, period.id, values);
    }
}

} // namespace korvik::taxes
