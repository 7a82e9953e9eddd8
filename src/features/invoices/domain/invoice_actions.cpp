/*
 * Decides which commands an invoice document offers and how they are shown. A static table holds
 * each action's name, label and menu group, and the small lookup functions read it by enum value.
 * availableInvoiceActions builds the ordered list from the row's status, kind and SEF state,
 * offeredInvoiceActions drops the SEF commands when their services are absent, and
 * invoiceActionMenuItems turns the resulting list into labelled entries. Filtering has to come
 * before the menu is built, because dividers depend on which entries end up next to each other.
 */
#include "features/invoices/domain/invoice_actions.h"

#include "core/database/rows/invoice.h"
#include "features/invoices/domain/sef_advance_link_state.h"
#include "features/invoices/domain/sef_document_rules.h"
#include "features/invoices/domain/stored_codes.h"

namespace korvik::invoices {

namespace {

// One row of actionTable. The strings are literals, so the pointers stay valid for the whole run.
struct ActionInfo
{
    InvoiceAction action;
    const char *name;
    const char *label;
    int group;
};

// Declared order; the labels are the values' own.
const ActionInfo actionTable[] = {
    {InvoiceAction::view, "view", "Pregledaj", 0},
    {InvoiceAction::edit, "edit", "Izmeni", 0},
    {InvoiceAction::complete, "complete", "Dopuni podatke", 0},
    {InvoiceAction::addPaymentDate, "addPaymentDate", "Dodaj datum uplate", 0},
    {InvoiceAction::editPaymentDate, "editPaymentDate", "Izmeni datum uplate", 0},
    {InvoiceAction::preview, "preview", "Pregled PDF-a", 1},
    {InvoiceAction::repeat, "repeat", "Ponovi", 0},
    {InvoiceAction::download, "download", "Preuzmi PDF", 1},
    {InvoiceAction::print, "print", "Štampaj", 1},
    {InvoiceAction::share, "share", "Podeli", 1},
    {InvoiceAction::email, "email", "Pošalji emailom", 1},
    {InvoiceAction::sendToSef, "sendToSef", "Pošalji na SEF", 1},
    {InvoiceAction::reconcileSefStorno, "reconcileSefStorno", "Uskladi lokalno stanje", 2},
    {InvoiceAction::refreshSefStatus, "refreshSefStatus", "Osveži SEF status", 1},
    {InvoiceAction::recoverSef, "recoverSef", "Proveri stanje na SEF-u", 1},
    {InvoiceAction::downloadSefPdf, "downloadSefPdf", "Preuzmi SEF PDF", 1},
    {InvoiceAction::downloadSefXml, "downloadSefXml", "Preuzmi SEF XML", 1},
    {InvoiceAction::addPayment, "addPayment", "Dodaj uplatu", 0},
    {InvoiceAction::payments, "payments", "Uplate", 0},
    {InvoiceAction::pay, "pay", "Označi plaćenom", 0},
    {InvoiceAction::cancel, "cancel", "Storniraj fakturu", 2},
    {InvoiceAction::restore, "restore", "Vrati iz storna", 2},
    {InvoiceAction::deleteDocument, "delete", "Obriši", 2},
    {InvoiceAction::cancelProforma, "cancelProforma", "Otkaži predračun", 2},
    {InvoiceAction::convert, "convert", "Pretvori u fakturu", 0},
    {InvoiceAction::number, "number", "Izmeni broj postojeće fakture", 0},
};

// The enum value is used directly as the row index, with no search and no bounds check. The rows
// must therefore stand in exactly the order of the enum: a value added or moved in only one of the
// two places would give other actions the wrong name, label and group.
const ActionInfo &info(InvoiceAction action)
{
    return actionTable[static_cast<int>(action)];
}

} // namespace

const QList<InvoiceAction> &invoiceActionValues()
{
    // Built from the table on the first call and kept, so the returned reference stays valid.
    static const QList<InvoiceAction> values = [] {
        QList<InvoiceAction> list;
        for (const ActionInfo &entry : actionTable)
            list.append(entry.action);
        return list;
    }();
    return values;
}

QString invoiceActionName(InvoiceAction action)
{
    return QString::fromLatin1(info(action).name);
}

QString invoiceActionText(InvoiceAction action)
{
    return QStringLiteral("InvoiceAction.") + invoiceActionName(action);
}

QString invoiceActionDefaultLabel(InvoiceAction action)
{
    // Read as UTF-8, since labels such as "Štampaj" hold letters outside ASCII.
    return QString::fromUtf8(info(action).label);
}

QString invoiceActionLabel(InvoiceAction action, const database::Invoice &invoice)
{
    if (action == InvoiceAction::cancel) {
        // Only the kind "invoice" gets the SEF wording; an advance with SEF exposure falls through
        // to its own label below.
        if (hasSefExposure(invoice) && invoice.documentKind == QLatin1String("invoice"))
            return QStringLiteral("Storniraj na SEF-u");
        if (invoice.documentKind == QLatin1String("advance"))
            return QStringLiteral("Storniraj avansni račun");
    }
    if (action == InvoiceAction::deleteDocument && invoice.documentKind == QLatin1String("advance") &&
        mustPreserveSefRecord(invoice))
        return QStringLiteral("Ukloni lokalnu kopiju");
    return invoiceActionDefaultLabel(action);
}

int invoiceActionGroup(InvoiceAction action)
{
    return info(action).group;
}

bool isDestructiveInvoiceAction(InvoiceAction action)
{
    // Narrower than group 2: restore and reconcileSefStorno sit in that group too but are not
    // marked.
    return action == InvoiceAction::cancel || action == InvoiceAction::deleteDocument ||
           action == InvoiceAction::cancelProforma;
}

bool isSefDocumentAction(InvoiceAction action)
{
    // reconcileSefStorno is left out despite its name, so it remains on offer when the SEF
    // services are absent.
    switch (action) {
    case InvoiceAction::sendToSef:
    case InvoiceAction::refreshSefStatus:
    case InvoiceAction::recoverSef:
    case InvoiceAction::downloadSefPdf:
    case InvoiceAction::downloadSefXml:
        return true;
    default:
        return false;
    }
}

QList<InvoiceAction> availableInvoiceActions(const database::Invoice &invoice, bool sefStornoEnabled,
                                             bool sefStatusRefreshed)
{
    const QString &status = invoice.status;
    const bool draft = status == QLatin1String("draft");
    const bool sent = status == QLatin1String("sent");
    const bool paid = status == QLatin1String("paid");
    const bool cancelled = status == QLatin1String("cancelled");
    const bool proforma = invoice.documentKind == QLatin1String("proforma");
    const bool advance = invoice.documentKind == QLatin1String("advance");
    const bool local = mayCreateSefDocument(invoice);
    const bool locked = isSefContentLocked(invoice);
    const bool stornoConfirmed = isSefStornoConfirmed(invoice);
    const bool issued = sent || paid;

    // The order of the appends is the menu order. They run through group 0, then 1, then 2, which
    // gives a menu at most two dividers; an action appended among those of another group would add
    // more.
    QList<InvoiceAction> actions;
    actions.append(InvoiceAction::view);
    // An issued historical document gets complete in place of edit, never both. A locked, or a
    // cancelled, document gets neither.
    if (!locked && invoice.isHistorical && issued)
        actions.append(InvoiceAction::complete);
    else if (!locked && (draft || sent))
        actions.append(InvoiceAction::edit);
    if (issued && !proforma && !advance && !stornoConfirmed)
        actions.append(InvoiceAction::payments);
    // Narrower than the condition above: a paid invoice still shows its payments but takes no new
    // one and cannot be marked paid again.
    if (sent && !proforma && !advance && !stornoConfirmed) {
        actions.append(InvoiceAction::addPayment);
        actions.append(InvoiceAction::pay);
    }
    // Cancelled documents count as well, so they can still be repeated.
    if (!draft && local)
        actions.append(InvoiceAction::repeat);
    if (invoice.isHistorical && !cancelled && !locked)
        actions.append(InvoiceAction::number);
    if (draft && proforma)
        actions.append(InvoiceAction::convert);
    actions.append(InvoiceAction::preview);
    if (!draft) {
        if (local)
            actions.append(InvoiceAction::download);
        actions.append(InvoiceAction::print);
        if (local)
            actions.append(InvoiceAction::email);
    }
    // Requires that no SEF id is stored and that the status does not point to an earlier attempt.
    // For "pending", "unknown" and "sefRejected" the next condition offers recoverSef instead.
    if (local && issued && !proforma && !invoice.sefInvoiceId && !invoice.sefSalesInvoiceId &&
        !isOneOf(invoice.sefStatus, {u"sent", u"pending", u"unknown", u"sefRejected"}))
        actions.append(InvoiceAction::sendToSef);
    // Either the sending or the storno may be unresolved; one of them is enough.
    if (local && !proforma &&
        (isOneOf(invoice.sefStatus, {u"pending", u"unknown", u"sefRejected"}) ||
         isOneOf(invoice.sefStornoState, {u"pending", u"unknown", u"rejected"})))
        actions.append(InvoiceAction::recoverSef);
    // A missing sales id counts as 0 and does not qualify. `local` is not asked here, so imported
    // documents get these three as well.
    if (!proforma && (invoice.sefSalesInvoiceId.value_or(0) > 0 || isSefImport(invoice))) {
        actions.append(InvoiceAction::refreshSefStatus);
        actions.append(InvoiceAction::downloadSefPdf);
        actions.append(InvoiceAction::downloadSefXml);
    }
    if (local)
        actions.append(InvoiceAction::share);
    // Reconciliation takes the place of cancel, so the two are never offered together. Without SEF
    // exposure an issued document can be cancelled straight away; with it, the storno switch, a
    // fresh status and canStornoOnSef must all hold.
    if (needsLocalStornoReconciliation(invoice)) {
        actions.append(InvoiceAction::reconcileSefStorno);
    } else if (issued && !proforma &&
               (!hasSefExposure(invoice) || (sefStornoEnabled && sefStatusRefreshed && canStornoOnSef(invoice)))) {
        actions.append(InvoiceAction::cancel);
    }
    if (local && cancelled && !proforma && !stornoConfirmed)
        actions.append(InvoiceAction::restore);
    if (draft && proforma)
        actions.append(InvoiceAction::cancelProforma);
    // Deletion is held back for a record that must be preserved and for an advance past draft;
    // only canRemoveLocalAdvance lifts that.
    const bool guardedRemoval = mustPreserveSefRecord(invoice) || (advance && !draft);
    if (!guardedRemoval || canRemoveLocalAdvance(invoice))
        actions.append(InvoiceAction::deleteDocument);
    return actions;
}

QList<InvoiceAction> offeredInvoiceActions(const database::Invoice &invoice, bool sefStornoEnabled,
                                           bool sefStatusRefreshed, bool sefServicesPresent)
{
    QList<InvoiceAction> actions = availableInvoiceActions(invoice, sefStornoEnabled, sefStatusRefreshed);
    // Removing entries keeps the order of the rest.
    if (!sefServicesPresent)
        actions.removeIf(isSefDocumentAction);
    return actions;
}

QList<InvoiceActionMenuItem> invoiceActionMenuItems(const QList<InvoiceAction> &actions,
                                                    const database::Invoice &invoice)
{
    QList<InvoiceActionMenuItem> items;
    items.reserve(actions.size());
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const InvoiceAction action = actions.at(i);
        InvoiceActionMenuItem item;
        item.action = action;
        item.label = invoiceActionLabel(action, invoice);
        // Compares neighbours only and never sorts. For view, edit, convert, preview,
        // cancelProforma the groups are 0, 0, 0, 1, 2, so dividers come before preview and
        // cancelProforma. The first entry never has one.
        item.dividerBefore = i > 0 && invoiceActionGroup(actions.at(i - 1)) != invoiceActionGroup(action);
        item.destructive = isDestructiveInvoiceAction(action);
        items.append(item);
    }
    return items;
}

} // namespace korvik::invoices
