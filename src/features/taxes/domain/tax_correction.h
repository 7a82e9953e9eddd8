#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::taxes {

// What a paid period becomes when the amount of its year's decision changes.
struct PaidPeriodCorrection
{
    bool unchanged = false;                      // write nothing
    qint64 paidAmountMinor = 0;                  // the payment with any paid additional payment in it
    std::optional<QString> correctionType;       // "additional_payment", "overpayment" or none
    std::optional<qint64> differenceAmountMinor; // positive, or none
};

// The difference is the new amount less everything paid: the payment and a paid additional
// payment. A paid additional payment is therefore never asked for again nor forgotten: when
// nothing is owed and the stored correction is paid the period stays as it is; otherwise the
// paid correction joins the paid amount and the new correction starts unpaid. Amounts outside
// 64 bits are refused with a RangeError carrying a Serbian text.
PaidPeriodCorrection correctPaidPeriod(qint64 decisionAmountMinor, qint64 paidAmountMinor, bool correctionPaid,
                                       std::optional<qint64> correctionPaidAmountMinor);

} // namespace korvik::taxes
