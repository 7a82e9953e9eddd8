#pragma once

#include <QList>
#include <QString>

namespace korvik::database {
struct Invoice;
}

namespace korvik::invoices {

// Every per-document command of the invoice workspace, in declared order (the order matters
// only for the index; menus follow availableInvoiceActions). `deleteDocument` is the action
// "delete" (a C++ keyword): its name and text form still say "delete".
enum class InvoiceAction {
    view,
    edit,
    complete,
    addPaymentDate,
    editPaymentDate,
    preview,
    repeat,
    download,
    print,
    share,
    email,
    sendToSef,
    reconcileSefStorno,
    refreshSefStatus,
    recoverSef,
    downloadSefPdf,
    downloadSefXml,
    addPayment,
    payments,
    pay,
    cancel,
    restore,
    deleteDocument,
    cancelProforma,
    convert,
    number,
};

// All 26 values in declared order.
const QList<InvoiceAction> &invoiceActionValues();
// The value's name: "view", ..., "delete", ..., "number".
QString invoiceActionName(InvoiceAction action);
// "InvoiceAction." followed by the name.
QString invoiceActionText(InvoiceAction action);
// The value's own label ("Pregledaj", "Storniraj fakturu", ...).
QString invoiceActionDefaultLabel(InvoiceAction action);
// The label shown for this document: "Storniraj na SEF-u" for the storno of an exposed invoice,
// "Storniraj avansni račun" for that of an advance, "Ukloni lokalnu kopiju" for the deletion of
// an advance whose SEF record must stay; otherwise the value's own label.
QString invoiceActionLabel(InvoiceAction action, const database::Invoice &invoice);
// 1: output and SEF; 2: storno, restore and removal; 0: everything else.
int invoiceActionGroup(InvoiceAction action);
// Drawn in the error colour in menus: cancel, delete and cancelProforma.
bool isDestructiveInvoiceAction(InvoiceAction action);
// The five SEF document actions (sendToSef, refreshSefStatus, recoverSef, downloadSefPdf,
// downloadSefXml), which need the SEF send coordinator and the SEF sales-document service.
bool isSefDocumentAction(InvoiceAction action);

// The actions the document offers now, in menu order. `sefStornoEnabled` is the company's SEF
// storno switch (screens: sefStornoEnabledProvider, false until loaded; the controller: true);
// `sefStatusRefreshed`: the user refreshed the SEF status explicitly and the stored status is
// still the one that refresh produced. Pure: reads only the row.
QList<InvoiceAction> availableInvoiceActions(const database::Invoice &invoice, bool sefStornoEnabled,
                                             bool sefStatusRefreshed = false);

// What the screens offer: availableInvoiceActions, without the five SEF document actions unless
// `sefServicesPresent` (both SEF services are registered: sefDocumentServicesPresentProvider,
// false until loaded). The controller still runs availableInvoiceActions itself.
QList<InvoiceAction> offeredInvoiceActions(const database::Invoice &invoice, bool sefStornoEnabled,
                                           bool sefStatusRefreshed, bool sefServicesPresent);

// One entry of a document's action menu: a divider comes before it when its group differs from
// the previous entry's.
struct InvoiceActionMenuItem
{
    InvoiceAction action = InvoiceAction::view;
    QString label;
    bool dividerBefore = false;
    bool destructive = false;

    friend bool operator==(const InvoiceActionMenuItem &, const InvoiceActionMenuItem &) = default;
};

// The menu of `actions` (in their order) for the document: labels by invoiceActionLabel, a
// divider between groups, the destructive mark.
QList<InvoiceActionMenuItem> invoiceActionMenuItems(const QList<InvoiceAction> &actions,
                                                    const database::Invoice &invoice);

} // namespace korvik::invoices
