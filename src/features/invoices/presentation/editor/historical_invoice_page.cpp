/*
 * Puts an invoice editor, preset for a domestic invoice in historical mode, into a page without
 * margins. The default constructor delegates to the one that takes a ready editor, so both build
 * the same layout.
 */
#include "features/invoices/presentation/editor/historical_invoice_page.h"

#include "features/invoices/presentation/editor/invoice_editor_page.h"

#include <QVBoxLayout>

namespace korvik::invoices {

namespace {

InvoiceEditorPage *historicalEditor()
{
    InvoiceEditorInputs inputs;
    inputs.market = InvoiceMarket::domestic;
    inputs.documentKind = InvoiceDocumentKind::invoice;
    inputs.historical = true;
    return new InvoiceEditorPage(std::move(inputs));
}

} // namespace

HistoricalInvoicePage::HistoricalInvoicePage(QWidget *parent) : HistoricalInvoicePage(historicalEditor(), parent) {}

HistoricalInvoicePage::HistoricalInvoicePage(InvoiceEditorPage *editor, QWidget *parent)
    : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("historicalInvoicePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the editor makes it a child of this page, which then deletes it.
    layout->addWidget(m_editor);
}

} // namespace korvik::invoices
