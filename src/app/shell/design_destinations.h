#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class QWidget;

namespace korvik::database {
struct Client;
}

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

// The page a client profile's "Nova faktura" opens: the editor of a new invoice for a
// domestic client; for a foreign client the page of the foreign invoice action.
QWidget *makeClientDocumentPage(const database::Client &client);

// The quick-create sheet's actions, in order.
const QList<DesignAction> &quickCreateActions();

} // namespace korvik::app::shell
