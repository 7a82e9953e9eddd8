/*
 * Turns the shell's actions into what the user sees and opens: a label, an icon and a page. Label
 * and icon come from one table indexed by the action's value, while the page comes from a switch
 * that falls back to a placeholder. The invoice pages get their links to one another as builder
 * functions, so a page is made only when it is opened. Pages are created anew on each call and
 * without a parent, so the caller has to take them over.
 */
#include "app/shell/design_destinations.h"

#include "app/design/design_icons.h"
#include "app/diagnostics/about_page.h"
#include "app/shell/placeholder_page.h"
#include "features/catalog/presentation/catalog_edit_page.h"
#include "features/clients/presentation/client_form_page.h"
#include "features/clients/presentation/client_profile_page.h"
#include "features/invoices/presentation/detail/invoice_detail_page.h"
#include "features/invoices/presentation/editor/historical_invoice_page.h"
#include "features/invoices/presentation/editor/invoice_editor_page.h"
#include "features/invoices/presentation/incoming_invoice_page.h"
#include "features/kpo/presentation/kpo_page.h"
#include "features/settings/presentation/agency_page.h"
#include "features/settings/presentation/appearance_page.h"
#include "features/settings/presentation/invoice_settings_page.h"
#include "features/settings/presentation/support_page.h"

namespace korvik::app::shell {

using design::DesignIcon;

namespace {

// One row of the action table. The label is a UTF-8 literal, since the texts hold letters such as
// č and š, and has to be read with fromUtf8().
struct ActionInfo
{
    const char *label;
    DesignIcon icon;
};

// Looks up the row by the action's numeric value, so the rows must stand in the declaration order
// of DesignAction. The client action is the tenth enumerator, value 9, and finds "Novi klijent" in
// the tenth row. An action added to the enum needs its row at the same position here.
const ActionInfo &info(DesignAction action)
{
    // The foreign variants share their domestic icon, which is the one the invoices page's
    // new-document menus show; pro-formas show the invoices' document.
    static const ActionInfo table[] = {
        {"Nova faktura", DesignIcon::NoteAdd},
        {"Devizna faktura", DesignIcon::NoteAdd},
        {"Novi predračun", DesignIcon::Document},
        {"Devizni predračun", DesignIcon::Document},
        {"Novi avansni račun", DesignIcon::Receipt},
        {"Devizni avansni račun", DesignIcon::Receipt},
        {"Unesi postojeću", DesignIcon::History},
        {"Unesi dokument", DesignIcon::Document},
        {"Unesi devizni dokument", DesignIcon::Document},
        {"Novi klijent", DesignIcon::PersonAdd},
        {"Nova stavka", DesignIcon::BoxAdd},
        {"Uvezi PDF rešenje", DesignIcon::Upload},
        {"Unesi rešenje ručno", DesignIcon::Pencil},
        {"Uvezi sa SEF-a", DesignIcon::CloudDownload},
        {"KPO", DesignIcon::BarChart},
        {"Agencija", DesignIcon::Business},
        {"Podsetnici", DesignIcon::Bell},
        {"Podešavanja faktura", DesignIcon::Settings},
        {"Backup i sinhronizacija", DesignIcon::Backup},
        {"Pozadinski rad i obaveštenja", DesignIcon::Bell},
        {"Izgled", DesignIcon::Palette},
        {"Povratne informacije", DesignIcon::Heart},
        {"Podrška", DesignIcon::Help},
        {"O aplikaciji", DesignIcon::Info},
    };
    return table[int(action)];
}

// A supplier's document: "Novi klijent" opens the client form for a supplier.
QWidget *makeIncomingInvoicePage(bool foreign)
{
    // Passed as a builder rather than a finished page, so the client form is created only if the
    // user asks for a new supplier.
    auto newSupplier = [] { return new clients::ClientFormPage(clients::PartnerRole::supplier); };
    return new invoices::IncomingInvoicePage(foreign, std::move(newSupplier));
}

} // namespace

QString designActionLabel(DesignAction action)
{
    return QString::fromUtf8(info(action).label);
}

QIcon designActionIcon(DesignAction action)
{
    return design::designIcon(info(action).icon);
}

namespace {

// A plain function, so it can be handed over wherever a page builder for the agency settings is
// wanted.
QWidget *newAgencyPage()
{
    return new settings::AgencyPage;
}

// Starts an editor with only the market, the document kind and the link to the agency page set.
// The invoice id and the client keep their defaults, unlike in the editor builder of
// invoicePages(), which takes them from a request.
QWidget *newDomesticDocument(invoices::InvoiceDocumentKind kind)
{
    invoices::InvoiceEditorInputs inputs;
    inputs.market = invoices::InvoiceMarket::domestic;
    inputs.documentKind = kind;
    inputs.agencySettingsPage = newAgencyPage;
    return new invoices::InvoiceEditorPage(std::move(inputs));
}

// Differs from newDomesticDocument() in the market alone; a change to the inputs of one usually
// belongs in the other.
QWidget *newForeignDocument(invoices::InvoiceDocumentKind kind)
{
    invoices::InvoiceEditorInputs inputs;
    inputs.market = invoices::InvoiceMarket::foreign;
    inputs.documentKind = kind;
    inputs.agencySettingsPage = newAgencyPage;
    return new invoices::InvoiceEditorPage(std::move(inputs));
}

} // namespace

invoices::InvoicePages invoicePages()
{
    invoices::InvoicePages pages;
    // Copies the request into the editor's inputs field by field, so a field added to the request
    // reaches the editor only if it is copied here as well.
    pages.editor = [](const invoices::InvoiceEditorRequest &request) -> QWidget * {
        invoices::InvoiceEditorInputs inputs;
        inputs.invoiceId = request.invoiceId;
        inputs.market = request.market;
        inputs.documentKind = request.documentKind;
        inputs.client = request.client;
        // The initial action is set only for a conversion; otherwise the default of the inputs
        // stays in force.
        if (request.convertOnOpen)
            inputs.initialAction = invoices::InvoiceAction::convert;
        inputs.agencySettingsPage = newAgencyPage;
        return new invoices::InvoiceEditorPage(std::move(inputs));
    };
    // The detail page links on to the documents, the client and the agency's SEF settings; the
    // pages it passes on are made afresh so the builders need not refer to themselves.
    pages.detail = [](qint64 invoiceId) -> QWidget * {
        // The nested invoicePages() call runs when a detail page is opened, not when the builders
        // are made. Each opened page therefore adds one level, and the function does not recurse
        // without end.
        return new invoices::InvoiceDetailPage(invoiceId, invoicePages());
    };
    pages.clientProfile = [](const database::Client &client) -> QWidget * {
        return new clients::ClientProfilePage(client, invoicePages());
    };
    pages.agencySettings = newAgencyPage;
    return pages;
}

QWidget *makeDesignActionPage(DesignAction action)
{
    // Seven actions have no case and reach the default: both tax actions, the SEF import,
    // reminders, backup, background and feedback. They get a placeholder titled with their label,
    // and so would a newly added action until it is given a case.
    switch (action) {
    case DesignAction::invoice:
        return newDomesticDocument(invoices::InvoiceDocumentKind::invoice);
    case DesignAction::proforma:
        return newDomesticDocument(invoices::InvoiceDocumentKind::proforma);
    case DesignAction::advance:
        return newDomesticDocument(invoices::InvoiceDocumentKind::advance);
    case DesignAction::historical:
        return new invoices::HistoricalInvoicePage;
    case DesignAction::foreignInvoice:
        return newForeignDocument(invoices::InvoiceDocumentKind::invoice);
    case DesignAction::foreignProforma:
        return newForeignDocument(invoices::InvoiceDocumentKind::proforma);
    case DesignAction::foreignAdvance:
        return newForeignDocument(invoices::InvoiceDocumentKind::advance);
    case DesignAction::incomingDocument:
        return makeIncomingInvoicePage(false);
    case DesignAction::incomingForeignDocument:
        return makeIncomingInvoicePage(true);
    case DesignAction::client:
        // The same form serves customers and suppliers; the role passed in tells them apart, and
        // makeIncomingInvoicePage() passes the other one.
        return new clients::ClientFormPage(clients::PartnerRole::customer);
    case DesignAction::catalog:
        return new catalog::CatalogEditPage();
    case DesignAction::kpo:
        // On its own, without a host header: the page shows its own download and print row.
        return new kpo::KpoPage;
    case DesignAction::agency:
        return new settings::AgencyPage;
    case DesignAction::invoiceSettings:
        return new settings::InvoiceSettingsPage;
    case DesignAction::appearance:
        return new settings::AppearancePage;
    case DesignAction::support:
        return new settings::SupportPage;
    case DesignAction::about:
        return new diagnostics::AboutPage;
    default:
        return new PlaceholderPage(designActionLabel(action));
    }
}

const QList<DesignAction> &quickCreateActions()
{
    // The order is part of the contract: the sheet returns a row number that
    // AppShell::quickCreate() uses as an index into this list. Being static, it is the same list
    // when the rows are built and when the choice is looked up.
    static const QList<DesignAction> actions{
        DesignAction::invoice, DesignAction::foreignInvoice, DesignAction::proforma, DesignAction::foreignProforma,
        DesignAction::advance, DesignAction::foreignAdvance, DesignAction::client,   DesignAction::catalog};
    return actions;
}

} // namespace korvik::app::shell
