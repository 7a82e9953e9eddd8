/*
 * Builds complete invoice records in memory, so a test needs no stored data. Each document starts
 * from sefDocumentRow(), which fills the header, and takes its lines from sefItem(); the advance
 * and final variants then overwrite or add what differs. The header total and the line totals are
 * passed in separately and nothing here compares them, so whoever changes one has to change the
 * other. The builders return values and share no state, which lets a test alter its copy without
 * touching another test.
 */
#pragma once

// Stored documents for the SEF validation and UBL tests: an ordinary invoice, an advance
// invoice and a final invoice after two advances, each one SEF accepts as it stands. A case
// changes only the fields it is about.

#include "core/database/rows/invoice.h"
#include "core/database/rows/invoice_item.h"
#include "core/time/date_time.h"
#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/domain/sef/sef_attachment_encoding.h"

#include <QCryptographicHash>
#include <QString>

#include <functional>

namespace korvik::invoices::testing {

using DetailsChange = std::function<void(InvoiceDetails &)>;

// Quantity is in thousandths, price in ten-thousandths and total in hundredths: 2500, 4800000 and
// 120000 stand for 2.500 x 480.0000 = 1200.00. The total is stored as given, not computed, so a
// case can pass one that does not fit.
inline database::InvoiceItem sefItem(const QString &description, qint64 quantityMilli, qint64 priceTenThousandths,
                                     qint64 totalMinor, qint64 id = 1)
{
    database::InvoiceItem item;
    item.id = id;
    item.invoiceId = 7;
    item.description = description;
    item.quantityMilli = quantityMilli;
    item.unit = QStringLiteral("kom");
    item.sefUnitCode = QStringLiteral("H87");
    // Whole division drops the last two price digits: 123456 becomes 1234. The next field keeps
    // the full price.
    item.unitPriceMinor = priceTenThousandths / 100;
    item.unitPriceTenThousandths = priceTenThousandths;
    item.totalAmountMinor = totalMinor;
    // The id is also the position, so two items of one document need different ids.
    item.sortOrder = id;
    return item;
}

// The company and client are the same for every document, which is what lets an advance belong to
// a final invoice; a case breaks the link by changing one of them.
inline database::Invoice sefDocumentRow(qint64 id, qint64 number, QDate issued, qint64 totalMinor)
{
    database::Invoice row;
    row.id = id;
    row.companyId = 1;
    row.clientId = 3;
    row.source = QStringLiteral("local_created");
    row.invoiceNumber = number;
    row.invoiceYear = issued.year();
    row.status = QStringLiteral("sent");
    row.invoiceType = QStringLiteral("detailed");
    row.currency = QStringLiteral("RSD");
    row.market = QStringLiteral("domestic");
    row.documentKind = QStringLiteral("invoice");
    row.language = QStringLiteral("sr");
    row.turnoverKind = QStringLiteral("service");
    row.exchangeRateScaled = 1000000;
    row.exchangeRateSource = QStringLiteral("domestic");
    // The document is in RSD, so both amounts are equal here. A case that later sets
    // totalAmountMinor leaves this one as it was.
    row.accountingAmountRsdMinor = totalMinor;
    row.totalAmountMinor = totalMinor;
    row.issueDate = DateTime::startOfDay(issued);
    row.supplyDate = row.issueDate;
    // Has to agree with dueDays below: 7 March 2025 plus 15 days is 22 March.
    row.dueDate = DateTime::startOfDay(issued.addDays(15));
    row.dueDays = 15;
    row.paymentTerms = QStringLiteral("15 dana");
    row.issuerName = QStringLiteral("Probni preduzetnik");
    row.issuerAddress = QStringLiteral("Glavna 1");
    row.issuerCity = QStringLiteral("Beograd");
    row.issuerPostalCode = QStringLiteral("11000");
    row.issuerTaxId = QStringLiteral("101134702");
    row.issuerRegistrationNumber = QStringLiteral("12345678");
    row.clientName = QStringLiteral("Kupac d.o.o.");
    row.clientAddress = QStringLiteral("Glavna 1");
    row.clientCity = QStringLiteral("Novi Sad");
    row.clientPostalCode = QStringLiteral("21000");
    row.clientTaxId = QStringLiteral("111032440");
    row.clientRegistrationNumber = QStringLiteral("87654321");
    row.clientCountry = QStringLiteral("RS");
    // The validator accepts this category only together with a reason it knows; the cases that
    // change either field expect an error.
    row.sefTaxCategory = QStringLiteral("SS");
    row.sefTaxExemptionReasonCode = QStringLiteral("PDV-RS-33");
    row.createdAt = row.issueDate;
    row.updatedAt = row.issueDate;
    return row;
}

// Invoice 7/2025 of 7 March 2025: 2.500 hours at 480.0000, 1200.00 in all.
inline InvoiceDetails ordinarySefInvoice()
{
    InvoiceDetails details;
    details.invoice = sefDocumentRow(7, 7, QDate(2025, 3, 7), 120000);
    details.items = {sefItem(QStringLiteral("Usluga programiranja"), 2500, 4800000, 120000)};
    return details;
}

// An advance of 300.00, paid on 28 February and issued on 1 March 2025, as SEF confirmed it.
inline database::Invoice confirmedAdvanceRow(qint64 id, qint64 number, QDate issued, qint64 totalMinor)
{
    // The dates follow the issue date passed in: an advance issued on 1 February 2025 is received
    // on 31 January and checked on 2 February.
    database::Invoice row = sefDocumentRow(id, number, issued, totalMinor);
    row.documentKind = QStringLiteral("advance");
    row.status = QStringLiteral("paid");
    row.advanceReceivedAt = DateTime::startOfDay(issued.addDays(-1));
    row.paidAt = row.advanceReceivedAt;
    row.sefImportEnvironment = QStringLiteral("production");
    // The text ends one digit short of a full UUID and the last digit of the id completes it. Ids
    // 21 and 22 give different values; 21 and 31 would give the same one.
    row.sefRequestId = QStringLiteral("4b9f7c2e-0a51-4d7e-9d53-2f3a0c6b1e1") + QString::number(id % 10);
    // The two identifiers lie a thousand apart, 8021 and 9021 for id 21, so a mix-up between them
    // shows.
    row.sefInvoiceId = 8000 + id;
    row.sefSalesInvoiceId = 9000 + id;
    row.sefStatus = QStringLiteral("sent");
    row.sefRemoteStatus = QStringLiteral("Approved");
    row.sefStatusCheckedAt = DateTime::startOfDay(issued.addDays(1));
    return row;
}

// Advance invoice AR-1/2025 as it is sent: one line of 300.00, no unit code.
inline InvoiceDetails advanceSefInvoice()
{
    InvoiceDetails details;
    details.invoice = sefDocumentRow(21, 1, QDate(2025, 3, 1), 30000);
    details.invoice.documentKind = QStringLiteral("advance");
    details.invoice.status = QStringLiteral("paid");
    details.invoice.advanceReceivedAt = DateTime::startOfDay(QDate(2025, 2, 28));
    database::InvoiceItem item = sefItem(QStringLiteral("Avans za usluge programiranja"), 1000, 3000000, 30000);
    // An advance passes validation without a unit code, while an ordinary item without one is an
    // error.
    item.sefUnitCode.reset();
    details.items = {item};
    return details;
}

// Takes the advance's id from the row itself, so the allocation and the advance it points to
// cannot disagree.
inline InvoiceAdvanceReference advanceReference(const database::Invoice &advance, qint64 appliedMinor,
                                                qint64 allocationId)
{
    InvoiceAdvanceReference reference;
    reference.advance = advance;
    reference.allocation.id = allocationId;
    reference.allocation.finalInvoiceId = 8;
    reference.allocation.advanceInvoiceId = advance.id;
    reference.allocation.appliedAmountMinor = appliedMinor;
    reference.allocation.createdAt = DateTime::startOfDay(QDate(2025, 3, 10));
    return reference;
}

// Final invoice 8/2025 of 1200.00 after advances AR-1/2025 (300.00) and AR-2/2025 (200.00).
inline InvoiceDetails finalSefInvoice()
{
    InvoiceDetails details;
    details.invoice = sefDocumentRow(8, 8, QDate(2025, 3, 10), 120000);
    details.items = {sefItem(QStringLiteral("Usluga programiranja"), 1000, 12000000, 120000)};
    // Both advances are issued before the final invoice and used in full: 300.00 + 200.00 =
    // 500.00, which leaves 700.00 of 1200.00 to pay.
    details.advanceReferences = {
        advanceReference(confirmedAdvanceRow(21, 1, QDate(2025, 2, 1), 30000), 30000, 1),
        advanceReference(confirmedAdvanceRow(22, 2, QDate(2025, 2, 15), 20000), 20000, 2),
    };
    return details;
}

// Works on its own copy, taken by value, and returns it.
inline InvoiceDetails changed(InvoiceDetails details, const DetailsChange &change)
{
    // Calling an empty std::function throws, and the cases that test an unchanged document pass
    // one.
    if (change)
        change(details);
    return details;
}

// A payload for the bytes and the same attachment recorded on the invoice's list.
inline SefAttachmentPayload pdfPayload(const QString &id, const QString &name, const QByteArray &bytes)
{
    // Size and hash come from the same bytes that go into the payload, so record and content
    // agree. The path is only text; nothing is read from disk.
    SefAttachment attachment{id, name, QStringLiteral("/home/ana/Dokumenti/") + name, bytes.size(),
                             QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())};
    return {attachment, bytes};
}

inline InvoiceDetails withAttachments(InvoiceDetails details, const QList<SefAttachmentPayload> &payloads)
{
    QList<SefAttachment> list;
    for (const SefAttachmentPayload &payload : payloads)
        list.append(payload.attachment);
    // Only the descriptions go into the row, not the bytes. This has to come before the return,
    // since the result is made from details as it stands then.
    details.invoice.sefAttachmentsJson = encodeSefAttachments(list);
    return details.withSefAttachments(payloads);
}

} // namespace korvik::invoices::testing
