#pragma once

#include <QDate>
#include <QtGlobal>

#include <optional>

namespace korvik::dashboard {

// One document projected against the two turnover limits. The turnover figures leave the
// document out; its own share comes in through annualAmountMinor and rollingAmountMinor (0
// when it does not count toward that limit). Amounts are RSD minor units.
struct TurnoverProjection
{
    // The annual limit warns this far below it (100,000.00 RSD); the rolling limit never warns.
    static constexpr qint64 annualSafetyMarginMinor = 10'000'000;

    // The document's issue date.
    QDate turnoverDate;
    // Annual-limit turnover of turnoverDate's calendar year.
    qint64 annualTurnoverMinor = 0;
    // Rolling-limit turnover of rolling12MonthPeriod(turnoverDate).
    qint64 rollingTurnoverMinor = 0;
    // The document's whole RSD accounting amount.
    qint64 invoiceAmountMinor = 0;
    qint64 annualAmountMinor = 0;
    qint64 rollingAmountMinor = 0;
    qint64 annualLimitMinor = 0;
    qint64 rollingLimitMinor = 0;
    // The first day whose window holds turnoverDate and, with the document, exceeds the rolling
    // limit, and that window's turnover: both present or both absent.
    std::optional<QDate> rollingBreachDate{};
    std::optional<qint64> rollingBreachTurnoverMinor{};

    qint64 projectedAnnualTurnoverMinor() const { return annualTurnoverMinor + annualAmountMinor; }
    // Reaching the limit exactly is not an excess.
    bool exceedsAnnualLimit() const { return projectedAnnualTurnoverMinor() > annualLimitMinor; }
    qint64 annualExcessMinor() const;
    qint64 annualRemainingMinor() const;
    bool exceedsRollingLimit() const { return rollingBreachTurnoverMinor.has_value(); }
    qint64 rollingExcessMinor() const;
    // The breach window's turnover, else the document's own window with the document.
    qint64 rollingDecisionTurnoverMinor() const;
    // From the margin below the annual limit up to the limit itself, both ends included; the
    // whole range from 0 when the limit is no larger than the margin.
    bool showsAnnualSafetyWarning() const;
    bool exceedsAnyLimit() const { return exceedsAnnualLimit() || exceedsRollingLimit(); }

    friend bool operator==(const TurnoverProjection &, const TurnoverProjection &) = default;
};

} // namespace korvik::dashboard
