#pragma once

#include "core/time/date_time.h"

#include <QStringView>

#include <optional>

namespace korvik::invoices {

// An HTTP date as a server writes it in Retry-After: the IMF fixdate "Sun, 06 Nov 1994
// 08:49:37 GMT", the obsolete RFC 850 form "Sunday, 06-Nov-94 08:49:37 GMT" and the asctime
// form "Sun Nov  6 08:49:37 1994". Exactly these forms, in UTC; anything else is nothing. A
// two-digit year is the one of the last hundred years up to 50 years after `now`.
std::optional<DateTime> parseHttpDate(QStringView text, DateTime now);

} // namespace korvik::invoices
