/*
 * Works out what a period that is already paid still owes, or has overpaid, once its decision
 * amount changes. It is pure arithmetic on minor units with overflow checks and touches no stored
 * data; the caller applies the result.
 */
#include "features/taxes/domain/tax_correction.h"

#include "core/errors/errors.h"

#include <limits>

namespace korvik::taxes {

namespace {

QString refusal()
{
    return QStringLiteral("Razlika poreskog iznosa je prevelika. Proverite iznos rešenja.");
}

// Signed overflow is undefined in C++, so the builtin reports it before a wrong sum can be used.
qint64 checkedAdd(qint64 a, qint64 b)
{
    qint64 result = 0;
    if (__builtin_add_overflow(a, b, &result))
        throw RangeError(refusal());
    return result;
}

qint64 checkedSubtract(qint64 a, qint64 b)
{
    qint64 result = 0;
    if (__builtin_sub_overflow(a, b, &result))
        throw RangeError(refusal());
    return result;
}

} // namespace

PaidPeriodCorrection correctPaidPeriod(qint64 decisionAmountMinor, qint64 paidAmountMinor, bool correctionPaid,
                                       std::optional<qint64> correctionPaidAmountMinor)
{
    // An unpaid correction counts as zero even if an amount is given.
    const qint64 paidCorrection = correctionPaid ? correctionPaidAmountMinor.value_or(0) : 0;
    const qint64 totalPaid = checkedAdd(paidAmountMinor, paidCorrection);
    const qint64 difference = checkedSubtract(decisionAmountMinor, totalPaid);

    PaidPeriodCorrection result;
    if (difference == 0 && correctionPaid) {
        result.unchanged = true;
        result.paidAmountMinor = paidAmountMinor;
        return result;
    }
    // With a decision of 12000, a payment of 10000 and a paid correction of 1500, the paid amount
    // becomes 11500 and the new difference 500.
    result.paidAmountMinor = totalPaid;
    if (difference > 0) {
        result.correctionType = QStringLiteral("additional_payment");
        result.differenceAmountMinor = difference;
    } else if (difference < 0) {
        result.correctionType = QStringLiteral("overpayment");
        // -INT64_MIN does not exist; a difference that large is as refused as an overflow.
        if (difference == std::numeric_limits<qint64>::min())
            throw RangeError(refusal());
        result.differenceAmountMinor = -difference;
    }
    return result;
}

} // namespace korvik::taxes
