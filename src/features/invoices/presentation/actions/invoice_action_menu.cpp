#include "features/invoices/presentation/actions/invoice_action_menu.h"

#include "app/design/design_icons.h"
#include "core/database/rows/invoice.h"

namespace korvik::invoices {

using design::DesignIcon;
using design::DesignMenuEntry;

QIcon invoiceActionIcon(InvoiceAction action)
{
    // The kit has fewer glyphs than there are actions: related actions borrow one.
    switch (action) {
    case InvoiceAction::view:
    case InvoiceAction::preview:
        return design::designIcon(DesignIcon::Document);
    case InvoiceAction::edit:
    case InvoiceAction::number:
        return design::designIcon(DesignIcon::Pencil);
    case InvoiceAction::complete:
        return design::designIcon(DesignIcon::Tune);
    case InvoiceAction::addPaymentDate:
    case InvoiceAction::editPaymentDate:
        return design::designIcon(DesignIcon::History);
    case InvoiceAction::repeat:
        return design::designIcon(DesignIcon::Restore);
    case InvoiceAction::download:
    case InvoiceAction::downloadSefPdf:
    case InvoiceAction::downloadSefXml:
        return design::designIcon(DesignIcon::StorageBox);
    case InvoiceAction::print:
        return design::designIcon(DesignIcon::Business);
    case InvoiceAction::share:
        return design::designIcon(DesignIcon::People);
    case InvoiceAction::email:
        return design::designIcon(DesignIcon::Bell);
    case InvoiceAction::sendToSef:
        return design::designIcon(DesignIcon::Cloud);
    case InvoiceAction::reconcileSefStorno:
    case InvoiceAction::refreshSefStatus:
        return design::designIcon(DesignIcon::Backup);
    case InvoiceAction::recoverSef:
        return design::designIcon(DesignIcon::Help);
    case InvoiceAction::addPayment:
        return design::designIcon(DesignIcon::Add);
    case InvoiceAction::payments:
        return design::designIcon(DesignIcon::BankBuilding);
    case InvoiceAction::pay:
        return design::designIcon(DesignIcon::CheckCircle);
    case InvoiceAction::cancel:
        return design::designIcon(DesignIcon::Close);
    case InvoiceAction::restore:
        return design::designIcon(DesignIcon::Restore);
    case InvoiceAction::deleteDocument:
        return design::designIcon(DesignIcon::Delete);
    case InvoiceAction::cancelProforma:
        return design::designIcon(DesignIcon::Shield);
    case InvoiceAction::convert:
        return design::designIcon(DesignIcon::ChevronRight);
    }
    return {};
}

QList<DesignMenuEntry> invoiceMenuEntries(const QList<InvoiceAction> &actions, const database::Invoice &invoice)
{
    QList<DesignMenuEntry> entries;
    for (const InvoiceActionMenuItem &item : invoiceActionMenuItems(actions, invoice)) {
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
    return invoiceMenuEntries(offeredInvoiceActions(invoice, sefStornoEnabled, sefStatusRefreshed, sefServicesPresent),
                              invoice);
}

} // namespace korvik::invoices
