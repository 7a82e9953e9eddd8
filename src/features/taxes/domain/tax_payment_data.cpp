/*
 * Turns a stored tax period into payment data and decides when that period may be generated, shown
 * and offered as a QR code. The date rule sits in taxPeriodCanGenerateOn; the obligation and
 * period versions convert their times to local calendar days or unpack their fields and pass the
 * question down to it. taxQrReady adds the status checks and a trial build of the QR text.
 */
#include "features/taxes/domain/tax_payment_data.h"

#include "features/taxes/domain/tax_recurrence.h"

namespace korvik::taxes {

TaxPaymentData TaxPaymentData::fromPeriod(const database::TaxPeriod &period)
{
    documents::IpsPaymentData payment;
    payment.amountMinor = period.assessedAmountMinor;
    payment.recipient = period.recipient;
    payment.account = period.recipientAccount;
    payment.paymentCode = period.paymentCode;
    payment.model = period.model;
    payment.reference = period.referenceNumber.value_or(QString());
    payment.purpose = period.purpose;
    payment.payer = period.payer;
    return {period, payment};
}

QString TaxPaymentData::qr() const
{
    return documents::IpsQrPayload::build(payment);
}

bool taxPeriodCanGenerateOn(const QString &recurrenceCode, QDate validFrom, int year, int month, QDate today)
{
    if (today < validFrom)
        return false;
    switch (taxRecurrenceFromDatabase(recurrenceCode)) {
    // Adding months to 1 January carries December into the next year: month 12 of 2025 opens on 1
    // January 2026, where QDate(2025, 13, 1) would be invalid.
    case TaxRecurrence::monthly:
    case TaxRecurrence::quarterly:
        // The first day of the month after the period: the period's month has ended.
        return QDate(year, 1, 1).addMonths(month) <= today;
    case TaxRecurrence::annual:
    case TaxRecurrence::oneTime:
        break;
    }
    // The month plays no part here, so a 2025 period opens on any day from 1 January 2025.
    return today.year() >= year;
}

bool taxPeriodCanGenerate(const database::TaxObligation &obligation, int year, int month, const DateTime &now)
{
    return taxPeriodCanGenerateOn(obligation.recurrenceType, obligation.validFrom.toLocal().date(), year, month,
                                  now.toLocal().date());
}

bool taxPeriodIsVisible(const database::TaxObligation &obligation, const database::TaxPeriod &period,
                        const DateTime &now)
{
    return taxPeriodCanGenerate(obligation, static_cast<int>(period.obligationYear),
                                static_cast<int>(period.obligationMonth), now);
}

bool taxQrReady(const database::TaxObligation &obligation, const database::TaxPeriod &period, const DateTime &now)
{
    if (!obligation.active || period.status != QLatin1String("unpaid") || !taxPeriodIsVisible(obligation, period, now))
        return false;
    try {
        // The text is dropped; building it runs the IPS checks, and their exception means not
        // ready.
        TaxPaymentData::fromPeriod(period).qr();
        return true;
    } catch (const documents::IpsQrValidationException &) {
        return false;
    }
}

} // namespace korvik::taxes
