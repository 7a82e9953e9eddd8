#pragma once

#include "core/database/rows/tax_obligation.h"
#include "core/database/rows/tax_period.h"
#include "core/documents/ips_qr_payload.h"

#include <QString>

namespace korvik::taxes {

// The payment data of one stored period, as a payment slip and its IPS QR code show them.
struct TaxPaymentData
{
    database::TaxPeriod period;
    documents::IpsPaymentData payment;

    static TaxPaymentData fromPeriod(const database::TaxPeriod &period);
    // Built anew at every call (the stored qr_payload is not read); throws
    // IpsQrValidationException with every failed check.
    QString qr() const;
};

// Whether the period (year, month) of the obligation may be generated at now: never before
// validFrom; a monthly or quarterly period (an unknown code counts as monthly) once its
// month has ended; an annual or one-time one from 1 January of its year.
bool taxPeriodCanGenerate(const database::TaxObligation &obligation, int year, int month, const DateTime &now);
// The same rule over calendar days already read (a catch-up asks it for every month).
bool taxPeriodCanGenerateOn(const QString &recurrenceCode, QDate validFrom, int year, int month, QDate today);
// A stored period is shown and reminded of only once it could have been generated.
bool taxPeriodIsVisible(const database::TaxObligation &obligation, const database::TaxPeriod &period,
                        const DateTime &now);
// Active obligation, unpaid and visible period, and a QR text that builds. Failures other
// than the IPS rules pass on.
bool taxQrReady(const database::TaxObligation &obligation, const database::TaxPeriod &period, const DateTime &now);

} // namespace korvik::taxes
