#include "features/invoices/presentation/invoice_pages.h"

#include "app/design/design_unavailable_page.h"

namespace korvik::invoices {

QWidget *InvoicePages::makeEditor(const InvoiceEditorRequest &request) const
{
    if (editor)
        return editor(request);
    // STAND-IN: the editor is not wired into this build.
    return new design::DesignUnavailablePage(QStringLiteral("Faktura"));
}

QWidget *InvoicePages::makeHistoricalEntry() const
{
    if (historicalEntry)
        return historicalEntry();
    // STAND-IN: the editor has no entry of historical documents yet.
    return new design::DesignUnavailablePage(QStringLiteral("Unesi postojeću fakturu"));
}

QWidget *InvoicePages::makeDetail(qint64 invoiceId) const
{
    if (detail)
        return detail(invoiceId);
    // STAND-IN: the detail page is not wired into this build.
    return new design::DesignUnavailablePage(QStringLiteral("Faktura"));
}

QWidget *InvoicePages::makeClientProfile(const database::Client &client) const
{
    if (clientProfile)
        return clientProfile(client);
    // STAND-IN: the client screens are not wired into this build.
    return new design::DesignUnavailablePage(client.name);
}

QWidget *InvoicePages::makeAgency() const
{
    if (agencySettings)
        return agencySettings();
    // STAND-IN: the settings pages are not wired into this build.
    return new design::DesignUnavailablePage(QStringLiteral("Agencija"));
}

} // namespace korvik::invoices
