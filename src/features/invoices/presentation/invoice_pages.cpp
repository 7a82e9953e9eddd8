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
    InvoiceEditorRequest request;
    request.historical = true;
    return makeEditor(request);
}

} // namespace korvik::invoices
