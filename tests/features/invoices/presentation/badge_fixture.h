/*
 * Builds an InvoiceListItem in two steps: sefRow makes the invoice from the SEF spec, then the
 * amounts, dates and payment sums of the document spec are written over it.
 */
#pragma once

// List items for the badge tests: a document described by what its badges read.

#include "features/invoices/domain/invoice_list_item.h"

#include "sef_row_fixture.h"

#include <QDate>

#include <optional>

namespace korvik::invoices::testing {

struct DocumentSpec
{
    QString kind = QStringLiteral("invoice");
    QString status = QStringLiteral("sent");
    qint64 totalMinor = 1200000;
    std::optional<qint64> paymentsMinor{};
    qint64 advancesMinor = 0;
    std::optional<QDate> paidOn{};
    std::optional<QDate> validUntil{};
    bool historical = false;
    QString source = QStringLiteral("local_created");
    QDate issued = QDate(2025, 3, 5);
};

inline InvoiceListItem badgeItem(const DocumentSpec &spec, SefSpec sef = {}, qint64 id = 7)
{
    // The document spec wins: source, kind and status set by the caller in `sef` are replaced, and
    // this must happen before sefRow reads them.
    sef.source = spec.source;
    sef.kind = spec.kind;
    sef.status = spec.status;
    InvoiceListItem item;
    item.invoice = sefRow(sef, id);
    item.invoice.totalAmountMinor = spec.totalMinor;
    item.invoice.accountingAmountRsdMinor = spec.totalMinor;
    item.invoice.issueDate = DateTime::startOfDay(spec.issued);
    item.invoice.supplyDate = item.invoice.issueDate;
    item.invoice.isHistorical = spec.historical;
    // Without a date the field keeps what sefRow gave it; it is not cleared here.
    if (spec.paidOn)
        item.invoice.paidAt = DateTime::startOfDay(*spec.paidOn);
    if (spec.validUntil)
        item.invoice.proformaValidUntil = DateTime::startOfDay(*spec.validUntil);
    item.clientName = QStringLiteral("Klijent d.o.o.");
    item.paymentsSumMinor = spec.paymentsMinor;
    // Tests presence, not amount: paymentsMinor of 0 gives a count of 1 with a sum of 0, while an
    // empty one gives a count of 0 and no sum.
    item.paymentCount = spec.paymentsMinor ? 1 : 0;
    item.advancesPaidMinor = spec.advancesMinor;
    return item;
}

} // namespace korvik::invoices::testing
