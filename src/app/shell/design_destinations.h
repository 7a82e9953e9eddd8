#pragma once

#include "features/invoices/presentation/invoice_pages.h"

#include <QIcon>
#include <QList>
#include <QString>

class QWidget;

namespace korvik::app::shell {

// The actions the shell's menus, quick-create sheet and bar buttons offer, in declaration order.
enum class DesignAction {
    invoice,
    foreignInvoice,
    proforma,
    foreignProforma,
    advance,
    foreignAdvance,
    historical,
    incomingDocument,
    incomingForeignDocument,
    client,
    catalog,
    taxImport,
    taxManual,
    sefImport,
    kpo,
    agency,
    reminders,
    invoiceSettings,
    backup,
    background,
    appearance,
    feedback,
    support,
    about,
};

QString designActionLabel(DesignAction action);
QIcon designActionIcon(DesignAction action);
// The page the action opens. Pages of subsystems that are not built yet are placeholder
// pages with the action's title.
QWidget *makeDesignActionPage(DesignAction action);

// The document pages the invoice list and the invoice cards open (every section's cards use
// the same ones).
invoices::InvoicePages invoicePages();

// The quick-create sheet's actions, in order.
const QList<DesignAction> &quickCreateActions();

} // namespace korvik::app::shell
