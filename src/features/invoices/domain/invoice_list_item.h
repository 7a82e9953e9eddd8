#pragma once

#include "core/database/rows/invoice.h"
#include "features/invoices/domain/invoice_enums.h"
#include "features/invoices/domain/invoice_settlement.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

// One row of the invoice list: the document row and what the list shows beside it.
struct InvoiceListItem
{
    database::Invoice invoice;
    // The snapshot on the document, else the client's current name, else "Bez klijenta".
    QString clientName;
    std::optional<QString> clientTaxId;
    // The client's market code; absent when the document has no client row.
    std::optional<QString> clientMarket;
    std::optional<qint64> kpoEntryNumber;
    // The first item's description; empty without items.
    QString firstItemDescription;
    // Absent when the document has no payment rows.
    std::optional<qint64> paymentsSumMinor;
    qint64 paymentCount = 0;
    std::optional<qint64> sequenceNumber;
    // The applied amounts of the document's advance allocations that are not released.
    qint64 advancesPaidMinor = 0;

    // See invoices::numberLabel.
    QString numberLabel() const;
    InvoiceSettlement settlement() const;
    // The effective status of the settlement; throws ArgumentError for an unknown code.
    InvoiceStatus status() const;
    // The client's market, else the document's.
    InvoiceMarket market() const;

    friend bool operator==(const InvoiceListItem &, const InvoiceListItem &) = default;
};

} // namespace korvik::invoices
