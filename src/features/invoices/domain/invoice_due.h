#pragma once

#include "core/time/date_time.h"

#include <QString>

#include <optional>

namespace korvik::invoices {

struct InvoiceListItem;

// Whether payment terms set a deadline: false when the trimmed text is "Nema" or "Izabrati
// datum", true for anything else.
bool hasInvoicePaymentDeadline(const QString &paymentTerms);

// The calendar age of an unpaid document, "1g 2m 5 dana" (see calendarAgeText), from the
// local day of its issue date to the local day of now: for an active document whose
// effective status is not paid and that is not fully paid; none otherwise.
std::optional<QString> unpaidInvoiceAge(const InvoiceListItem &item, const DateTime &now);

} // namespace korvik::invoices
