#pragma once

#include "core/time/date_time.h"
#include "features/invoices/domain/invoice_content.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

// The problems that keep a content from being issued, as user texts in a fixed order (see
// InvoiceService::validateForIssue). Never throws.
QStringList validateInvoiceForIssue(const InvoiceContent &content, bool requirePaymentDeadline = true);

// The due date and due days that payment terms give: "n dana" the issue date plus n calendar
// days (n at most 3650) and n; "Izabrati datum" the chosen date (else the issue date) and 0;
// "Nema" and any other text the chosen date when one is given, else the issue date, and 0.
struct InvoiceDue
{
    DateTime dueDate;
    qint64 dueDays = 0;
};
InvoiceDue invoiceDue(const QString &paymentTerms, const DateTime &issueDate, const std::optional<DateTime> &chosen);

// The turnover-book description: "Faktura " + the number, the trimmed client name when not
// empty, the first non-empty trimmed item description or "Usluge", joined by " - ", then
// " - Datum prometa: dd.MM.yyyy." of the supply date's local day.
QString kpoEntryDescription(const QString &documentNumber, const std::optional<QString> &clientName,
                            const QList<QString> &itemDescriptions, const DateTime &supplyDate);

// The goods share of an RSD amount: the amount times the goods lines' share of the document
// total (a line's own turnover kind, else the document's), rounded half up; 0 without goods
// or for a total of 0.
qint64 kpoGoodsAmountMinor(const InvoiceContent &content, qint64 amountMinor);

// The display form of an advance invoice's number: "AR-" + at least two digits + "/" + year.
QString advanceDisplayNumber(qint64 number, int year);

} // namespace korvik::invoices
