#pragma once

// The action menu of a document (the invoice card's "invoiceMenu-<id>", the detail page, the
// editor's overflow): the entries the document offers, a divider between groups, cancel,
// delete and cancelProforma drawn as destructive. Each entry yields its InvoiceAction.

#include "app/design/design_icons.h"
#include "app/design/design_menu_entry.h"
#include "features/invoices/domain/invoice_actions.h"

#include <QIcon>
#include <QList>

namespace korvik::database {
struct Invoice;
}

namespace korvik::invoices {

// The glyph of an action, drawn as what the action does. Only edit and number share one (both
// change what the document says), as do refreshSefStatus and reconcileSefStorno (both bring
// the local state in line with SEF's).
design::DesignIcon invoiceActionGlyph(InvoiceAction action);
QIcon invoiceActionIcon(InvoiceAction action);

// The menu entries of `actions`, in their order, for the document.
QList<design::DesignMenuEntry> invoiceMenuEntries(const QList<InvoiceAction> &actions,
                                                  const database::Invoice &invoice);

// The card's menu: offeredInvoiceActions for the document (the SEF document actions only while
// `sefServicesPresent`).
QList<design::DesignMenuEntry> invoiceMenuEntries(const database::Invoice &invoice, bool sefStatusRefreshed,
                                                  bool sefStornoEnabled, bool sefServicesPresent);

} // namespace korvik::invoices
