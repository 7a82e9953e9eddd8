#pragma once

// What the detail page writes about one document, worked out from its details alone so the
// page and its tests agree without a widget.

#include "core/time/date_time.h"
#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/domain/invoice_list_item.h"
#include "features/invoices/domain/sef_attachment.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvik::invoices {

// The document's SEF state in one text; the first rule that fits gives it: an uncertain send
// or storno "Potrebna provera", a failed send "Slanje neuspešno", a storno SEF confirmed
// "Stornirano", the label of SEF's own last status, "Nije poslato" without any SEF id (unless
// the send is recorded as gone out), otherwise "Poslato".
QString invoiceSefSummary(const InvoiceDetails &details);

// The page's own list item: the client name from the document's snapshot, else the client
// row, else empty; the KPO number; no first-item description; the sum of the payments (none
// without any) and the applied advances.
InvoiceListItem invoiceDetailListItem(const InvoiceDetails &details);

// The header's title: the document word and the number label; a pro-forma's number label alone.
QString invoiceDetailTitle(const database::Invoice &invoice, const std::optional<QString> &documentName);

// The local time as "HH:mm".
QString invoiceDetailTime(const DateTime &value);
// The common date and "HH:mm".
QString invoiceDetailDateTime(const DateTime &value);

// The attachments the page shows: the editable list while it may still change, else the
// snapshot taken at sending (the editable list when there is none). A list that cannot be read
// counts as empty and carries the failure's message.
struct InvoiceDetailAttachments
{
    QList<SefAttachment> attachments;
    std::optional<QString> failure;
};
InvoiceDetailAttachments invoiceDetailAttachments(const database::Invoice &invoice);

// "1 prilog", "0 priloga", "2 priloga".
QString invoiceAttachmentCountText(qsizetype count);

// The payment card's first line: "Nacrt", "Stornirana", "Plaćena", "Neplaćena" or
// "Delimično plaćena".
QString invoicePaymentStateText(const database::Invoice &invoice, const InvoiceSettlement &settlement);

} // namespace korvik::invoices
