#pragma once

#include "core/time/date_time.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

// Exchange rates are RSD per currency unit scaled by 1,000,000.
class InvoiceExchangeRatePolicy
{
public:
    static constexpr qint64 scale = 1000000;

    // Whether the rate is the one of the issue day: the local calendar days are equal; false
    // without a rate date.
    static bool matches(const std::optional<DateTime> &rateDate, const DateTime &issueDate);
    // The whole part, ",", six digits: 117123400 gives "117,123400".
    static QString format(qint64 rateScaled);
};

} // namespace korvik::invoices
