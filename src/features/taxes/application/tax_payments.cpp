/*
 * Records payments on tax periods and takes them back. Each operation exists twice: a form that
 * works on a given Session, so that it can join a caller's work, and a coroutine that runs that
 * form through the database. The Session forms read the period first, refuse input that does not
 * fit it, and then write a companion holding just the columns to change. Marking a period unpaid
 * also rebuilds its payment data from the decision that applies now.
 */
#include "features/taxes/application/tax_service.h"
#include "features/taxes/application/tax_service_steps.h"

#include "core/database/app_database.h"
#include "core/database/session.h"
#include "core/errors/errors.h"
#include "core/platform/clock.h"
#include "features/taxes/data/tax_repository.h"

#include "features/taxes/domain/tax_labels.h"
#include <QCoro/QCoroFuture>

namespace korvik::taxes {

using database::Filter;
using database::Session;
using database::TaxPeriod;
using database::TaxPeriodsCompanion;

namespace {

// Writes the columns assigned in the companion to the one row with this id.
void updatePeriod(Session &session, qint64 periodId, const TaxPeriodsCompanion &values)
{
    session.update(QStringLiteral("tax_periods"), values.toColumns(), Filter::eq(QStringLiteral("id"), periodId),
                   values.toString());
}

} // namespace

// Marks a period paid, or rewrites the payment of one that is already paid. Its correction columns
// are not touched.
void TaxService::markPaid(Session &session, qint64 periodId, std::optional<qint64> amountMinor,
                          const std::optional<DateTime> &paidDate, const std::optional<QString> &note,
                          const DateTime &now)
{
    const TaxPeriod period = steps::requirePeriod(session, periodId);
    // Without a given amount the assessed one counts as paid: an assessment of 500000 is stored as
    // 500000. An explicit 0 does not fall back to it and is refused below.
    const qint64 amount = amountMinor.value_or(period.assessedAmountMinor);
    if (amount <= 0)
        throw TaxValidationException({QStringLiteral("Plaćeni iznos mora biti veći od nule.")});
    TaxPeriodsCompanion values;
    values.status = QStringLiteral("paid");
    // An assigned empty optional clears its column, while a field never assigned leaves its column
    // as it is. A payment without a date therefore removes a date stored earlier.
    values.paidDate = paidDate ? std::optional<DateTime>(steps::calendarDay(*paidDate)) : std::optional<DateTime>();
    values.paidAmountMinor = std::optional<qint64>(amount);
    // A blank note is stored as absent, not as an empty text.
    const QString trimmed = note.value_or(QString()).trimmed();
    values.paymentNote = trimmed.isEmpty() ? std::optional<QString>() : std::optional<QString>(trimmed);
    values.updatedAt = now;
    updatePeriod(session, periodId, values);
}

// Does not restore what the period held before it was paid: with a decision for its year, the
// amount and recipient data are taken from that decision anew.
void TaxService::markUnpaid(Session &session, qint64 periodId, const DateTime &now)
{
    const TaxPeriod period = steps::requirePeriod(session, periodId);
    const std::optional<TaxConfiguration> configuration =
        resolveConfiguration(session, period.obligationId, static_cast<int>(period.obligationYear));
    const std::optional<database::TaxObligation> obligation =
        TaxRepository::findObligation(session, period.obligationId);
    // Quarterly changes how the purpose is expanded from its template; an obligation that is not
    // found counts as not quarterly.
    const bool quarterly = obligation && steps::isQuarterly(*obligation);

    TaxPeriodsCompanion values;
    values.status = QStringLiteral("unpaid");
    if (configuration) {
        const database::TaxDecision &decision = configuration->decision;
        const QString purpose = expandTaxPurpose(decision.purposeTemplate, static_cast<int>(period.obligationMonth),
                                                 quarterly, static_cast<int>(period.obligationYear));
        values.assessedAmountMinor = decision.amountMinor;
        values.recipient = decision.recipient;
        values.recipientAccount = decision.recipientAccount;
        values.paymentCode = decision.paymentCode;
        values.model = decision.model;
        // A year without a reference of its own keeps the one the period already has.
        values.referenceNumber = configuration->reference ? configuration->reference : period.referenceNumber;
        values.purpose = purpose;
        values.qrPayload = tryBuildQr(decision.amountMinor, decision, period.payer, purpose, configuration->reference);
    } else {
        // With no decision for the year, the period keeps its amount and recipient data and loses
        // only its QR text.
        values.qrPayload = std::optional<QString>();
    }
    // An unpaid period carries neither a payment nor a correction, so the columns of both are
    // cleared together.
    values.paidDate = std::optional<DateTime>();
    values.paidAmountMinor = std::optional<qint64>();
    values.paymentNote = std::optional<QString>();
    values.correctionType = std::optional<QString>();
    values.differenceAmountMinor = std::optional<qint64>();
    values.correctionQrPayload = std::optional<QString>();
    values.correctionPaid = false;
    values.correctionPaidDate = std::optional<DateTime>();
    values.correctionPaidAmountMinor = std::optional<qint64>();
    values.updatedAt = now;
    updatePeriod(session, periodId, values);
}

void TaxService::markCorrectionPaid(Session &session, qint64 periodId, const DateTime &now)
{
    const std::optional<TaxPeriod> period = TaxRepository::findPeriod(session, periodId);
    // Only a positive additional payment can be settled here. A missing difference counts as 0 and
    // is refused.
    if (!period || period->correctionType != QStringLiteral("additional_payment") ||
        period->differenceAmountMinor.value_or(0) <= 0)
        throw StateError(QStringLiteral("Ne postoji doplata za ovaj period."));
    TaxPeriodsCompanion values;
    values.correctionPaid = true;
    values.correctionPaidDate = std::optional<DateTime>(steps::calendarDay(now));
    // The correction is settled as a whole: the paid amount is the full difference, with no
    // partial payment.
    values.correctionPaidAmountMinor = period->differenceAmountMinor;
    values.updatedAt = now;
    updatePeriod(session, periodId, values);
}

// Marks the listed months of one year as paid. The months are the stored period months, so an
// annual or one-time period is addressed as month 0.
void TaxService::applyInitialPayments(Session &session, qint64 obligationId, int year,
                                      const QList<QPair<int, std::optional<DateTime>>> &payments, const DateTime &now)
{
    // The periods are read once, before the loop. Statuses tested below are those from before this
    // call, and the pointer to a found period stays valid throughout.
    const std::optional<TaxObligationDetails> details = TaxRepository::getDetails(session, obligationId);
    for (const auto &[month, date] : payments) {
        const TaxPeriod *found = nullptr;
        if (details) {
            for (const TaxPeriod &period : details->periods) {
                if (period.obligationYear == year && period.obligationMonth == month) {
                    found = &period;
                    break;
                }
            }
        }
        // Also reached when the obligation has no details. The exception ends the loop, so later
        // entries are not tried.
        if (!found)
            throw TaxValidationException({QStringLiteral("Izabrani plaćeni period nije dostupan.")});
        const bool paid = found->status == QLatin1String("paid");
        // A period already paid and given no new date has nothing to change.
        if (paid && !date)
            continue;
        // A period already paid keeps its amount and note, and only its date is replaced: one paid
        // with 40000 stays at 40000. An unpaid one passes no amount, so the assessed amount is
        // used.
        markPaid(session, found->id, paid ? found->paidAmountMinor : std::nullopt, date, found->paymentNote, now);
    }
}

QCoro::Task<> TaxService::markPaid(qint64 periodId, std::optional<qint64> amountMinor, std::optional<DateTime> paidDate,
                                   std::optional<QString> note) const
{
    // The time is taken before the work is handed over, so it marks the request and not the moment
    // of the write.
    const DateTime now = m_clock->now();
    auto work = [periodId, amountMinor, paidDate, note = std::move(note), now](Session &session) {
        markPaid(session, periodId, amountMinor, paidDate, note, now);
    };
    co_await m_database->run(std::move(work));
}

QCoro::Task<> TaxService::markUnpaid(qint64 periodId, DateTime now) const
{
    auto work = [periodId, now](Session &session) { markUnpaid(session, periodId, now); };
    // The period, the decision and the obligation are read in the same transaction as the write,
    // so the new payment data match what was read.
    co_await m_database->transaction(std::move(work));
}

QCoro::Task<> TaxService::markCorrectionPaid(qint64 periodId, DateTime now) const
{
    auto work = [periodId, now](Session &session) { markCorrectionPaid(session, periodId, now); };
    co_await m_database->run(std::move(work));
}

QCoro::Task<> TaxService::applyInitialPayments(qint64 obligationId, int year,
                                               QList<QPair<int, std::optional<DateTime>>> payments, DateTime now) const
{
    // Called on its own (the form, after adding a decision) the months before a failing one
    // stay paid, as each payment is a write of its own.
    auto work = [obligationId, year, payments = std::move(payments), now](Session &session) {
        applyInitialPayments(session, obligationId, year, payments, now);
    };
    co_await m_database->run(std::move(work));
}

} // namespace korvik::taxes
