#pragma once

// Turnover-limit checks and contents for the tests of the limit decision and preview.

#include "core/time/date_time.h"
#include "features/invoices/application/invoice_limit_check.h"
#include "features/invoices/domain/invoice_content.h"

#include <QDate>
#include <QString>

#include <optional>

namespace korvik::invoices::testing {

// 6,000,000.00 and 8,000,000.00 RSD, the limits of the lump-sum regime.
constexpr qint64 kAnnualLimitMinor = 600'000'000;
constexpr qint64 kRollingLimitMinor = 800'000'000;

struct LimitFigures
{
    qint64 annualTurnoverMinor = 0;
    qint64 rollingTurnoverMinor = 0;
    qint64 amountMinor = 20'000;
    bool countsAnnual = true;
    bool countsRolling = true;
    std::optional<QDate> breachDate;
    std::optional<qint64> breachTurnoverMinor;
    settings::LimitExceedBehavior annualBehavior = settings::LimitExceedBehavior::block;
    settings::LimitExceedBehavior rollingBehavior = settings::LimitExceedBehavior::block;
};

inline InvoiceIssueLimitCheck limitCheck(const LimitFigures &f)
{
    dashboard::TurnoverProjection p;
    p.turnoverDate = QDate(2025, 6, 10);
    p.annualTurnoverMinor = f.annualTurnoverMinor;
    p.rollingTurnoverMinor = f.rollingTurnoverMinor;
    p.invoiceAmountMinor = f.amountMinor;
    p.annualAmountMinor = f.countsAnnual ? f.amountMinor : 0;
    p.rollingAmountMinor = f.countsRolling ? f.amountMinor : 0;
    p.annualLimitMinor = kAnnualLimitMinor;
    p.rollingLimitMinor = kRollingLimitMinor;
    p.rollingBreachDate = f.breachDate;
    p.rollingBreachTurnoverMinor = f.breachTurnoverMinor;
    return {p, f.annualBehavior, f.rollingBehavior};
}

// "1.234,56 RSD" as formatRsd writes it, with its no-break space.
inline QString rsd(const char *amount)
{
    return QString::fromUtf8(amount) + QStringLiteral("\u00A0RSD");
}

// A domestic content of one item at `priceMinor`, issued on 10 June 2025.
inline InvoiceContent limitContent(qint64 priceMinor, const QString &description = QStringLiteral("Konsalting"))
{
    InvoiceContent content;
    content.issueDate = DateTime::local(2025, 6, 10);
    content.supplyDate = content.issueDate;
    InvoiceItemDraft item;
    item.description = description;
    item.unit = QStringLiteral("sat");
    item.unitPriceMinor = priceMinor;
    content.items = {item};
    return content;
}

} // namespace korvik::invoices::testing
