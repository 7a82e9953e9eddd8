/*
 * Turns invoice actions into ready-to-draw menu entries. The list of actions is either given by
 * the caller or worked out from the document's state by offeredInvoiceActions; both ways meet in
 * one overload, which asks invoiceActionMenuItems for labels, grouping and the destructive mark
 * and adds the icon here. Nothing is kept between calls, so a menu has to be built again once the
 * invoice changes.
 */
#include "features/invoices/presentation/actions/invoice_action_menu.h"

#include "app/design/design_icons.h"
#include "core/database/rows/invoice.h"

namespace korvik::invoices {

using design::DesignIcon;
using design::DesignMenuEntry;

DesignIcon invoiceActionGlyph(InvoiceAction action)
{
    // The switch has no default label, so a compiler that checks enum switches can report an
    // action without a case. A value that matches no case falls through to the plain document
    // glyph.
    switch (action) {
    case InvoiceAction::view:
        return DesignIcon::Visibility;
    case InvoiceAction::edit:
    case InvoiceAction::number:
        return DesignIcon::Pencil;
    case InvoiceAction::complete:
        return DesignIcon::EditNote;
    case InvoiceAction::addPaymentDate:
        return DesignIcon::EventAdd;
    case InvoiceAction::editPaymentDate:
        return DesignIcon::EventEdit;
    case InvoiceAction::preview:
        return DesignIcon::DocumentSearch;
    case InvoiceAction::repeat:
        return DesignIcon::Repeat;
    case InvoiceAction::download:
        return DesignIcon::Download;
    case InvoiceAction::print:
        return DesignIcon::Print;
    case InvoiceAction::share:
        return DesignIcon::Share;
    case InvoiceAction::email:
        return DesignIcon::Mail;
    case InvoiceAction::sendToSef:
        return DesignIcon::Send;
    case InvoiceAction::reconcileSefStorno:
    case InvoiceAction::refreshSefStatus:
        return DesignIcon::Sync;
    case InvoiceAction::recoverSef:
        return DesignIcon::CloudHelp;
    case InvoiceAction::downloadSefPdf:
        return DesignIcon::CloudDownload;
    case InvoiceAction::downloadSefXml:
        return DesignIcon::CodeDocument;
    case InvoiceAction::addPayment:
        return DesignIcon::PaymentAdd;
    case InvoiceAction::payments:
        return DesignIcon::Payments;
    case InvoiceAction::pay:
        return DesignIcon::CheckCircle;
    case InvoiceAction::cancel:
        return DesignIcon::DocumentCancel;
    case InvoiceAction::restore:
        return DesignIcon::Undo;
    case InvoiceAction::deleteDocument:
        return DesignIcon::Delete;
    case InvoiceAction::cancelProforma:
        return DesignIcon::Block;
    case InvoiceAction::convert:
        return DesignIcon::DocumentConvert;
    }
    return DesignIcon::Document;
}

QIcon invoiceActionIcon(InvoiceAction action)
{
    return design::designIcon(invoiceActionGlyph(action));
}

QList<DesignMenuEntry> invoiceMenuEntries(const QList<InvoiceAction> &actions, const database::Invoice &invoice)
{
    QList<DesignMenuEntry> entries;
    for (const InvoiceActionMenuItem &item : invoiceActionMenuItems(actions, invoice)) {
        // Dividers are entries of their own: two items with dividerBefore set on the second give
        // three entries. An index into the result is therefore not an index into `actions`.
        if (item.dividerBefore)
            entries.append(DesignMenuEntry::divider());
        entries.append(
            design::lumenoMenuItem(invoiceActionIcon(item.action), item.label, item.action, item.destructive));
    }
    return entries;
}

QList<DesignMenuEntry> invoiceMenuEntries(const database::Invoice &invoice, bool sefStatusRefreshed,
                                          bool sefStornoEnabled, bool sefServicesPresent)
{
    // offeredInvoiceActions takes the storno flag before the refreshed flag, the reverse of this
    // function's parameters. Both are bool, so the compiler would accept a swapped pair.
    return invoiceMenuEntries(offeredInvoiceActions(invoice, sefStornoEnabled, sefStatusRefreshed, sefServicesPresent),
                              invoice);
}

} // namespace korvik::invoices
