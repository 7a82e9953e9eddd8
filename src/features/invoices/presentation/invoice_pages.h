#pragma once

#include "core/database/rows/client.h"
#include "features/invoices/domain/invoice_enums.h"

#include <QtGlobal>

#include <functional>
#include <optional>

class QWidget;

namespace korvik::invoices {

// The document pages the invoice list and its cards push. The editor sits above the client
// screens (it opens the client form), while the client screens show invoice cards, so the
// composition root hands the builders down instead of the cards linking the editor.
struct InvoiceEditorRequest
{
    std::optional<qint64> invoiceId;
    InvoiceMarket market = InvoiceMarket::domestic;
    InvoiceDocumentKind documentKind = InvoiceDocumentKind::invoice;
    // Opened by the card's "Pretvori u fakturu": the editor asks about the conversion once
    // its form is shown.
    bool convertOnOpen = false;
    // A new document for this client (the client profile's "Nova faktura").
    std::optional<database::Client> client;
};

struct InvoicePages
{
    std::function<QWidget *(const InvoiceEditorRequest &)> editor;
    // The entry of a document issued before the program was used.
    std::function<QWidget *()> historicalEntry;
    // The detail page of an invoice or advance invoice (the cards open pro-formas in the editor).
    std::function<QWidget *(qint64 invoiceId)> detail;
    // The client's profile, which the detail page's client card opens.
    std::function<QWidget *(const database::Client &client)> clientProfile;
    // The agency settings (AgencyPage), which a SEF send that is not ready offers; the action
    // controller shows a page saying it is not available without one.
    std::function<QWidget *()> agencySettings;

    // The builder, or a STAND-IN page while the composition root has none.
    QWidget *makeEditor(const InvoiceEditorRequest &request) const;
    QWidget *makeHistoricalEntry() const;
    QWidget *makeDetail(qint64 invoiceId) const;
    QWidget *makeClientProfile(const database::Client &client) const;
    QWidget *makeAgency() const;
};

} // namespace korvik::invoices
