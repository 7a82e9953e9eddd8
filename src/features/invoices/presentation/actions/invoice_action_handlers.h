#pragma once

// The handlers that InvoiceActionController::run dispatches to, after its fresh read and its
// guards. Internal to the actions target.

#include "features/invoices/domain/invoice_outcomes.h"
#include "features/invoices/presentation/actions/invoice_action_controller.h"

#include "core/time/date_time.h"

namespace korvik::invoices {

class InvoiceActionController::Handlers
{
public:
    static QCoro::Task<> preview(InvoiceActionController &c);
    static QCoro::Task<> repeat(InvoiceActionController &c);
    static QCoro::Task<> pdfOutput(InvoiceActionController &c, PdfExportAction action);
    static QCoro::Task<> email(InvoiceActionController &c);
    static QCoro::Task<> payments(InvoiceActionController &c, bool openAddDialog);
    static QCoro::Task<> pay(InvoiceActionController &c);
    static QCoro::Task<> historicalNumber(InvoiceActionController &c);

    // Storno, restore and removal.
    static QCoro::Task<> cancel(InvoiceActionController &c);
    static QCoro::Task<> sefStorno(InvoiceActionController &c, bool reconcileOnly);
    static QCoro::Task<> restore(InvoiceActionController &c);
    static QCoro::Task<> deleteDraft(InvoiceActionController &c);
    static QCoro::Task<> deleteIssued(InvoiceActionController &c);
    static QCoro::Task<> deleteAdvance(InvoiceActionController &c);
    static QCoro::Task<> cancelProforma(InvoiceActionController &c);

    // SEF documents: send, status refresh, recovery of an uncertain send, SEF's PDF or XML, and
    // SEF's own PDF for the preview or print of an imported document.
    static QCoro::Task<> sendToSef(InvoiceActionController &c);
    static QCoro::Task<> refreshSefStatus(InvoiceActionController &c);
    static QCoro::Task<> recoverSef(InvoiceActionController &c);
    static QCoro::Task<> downloadSefDocument(InvoiceActionController &c, bool pdf);
    static QCoro::Task<> importedSefPdf(InvoiceActionController &c, InvoiceAction action);

    static QWidget *screen(const InvoiceActionController &c) { return c.m_screen.data(); }
    static bool shown(const InvoiceActionController &c) { return c.isScreenShown(); }
    static const InvoiceDetails &details(const InvoiceActionController &c) { return c.m_details; }
    static qint64 id(const InvoiceActionController &c) { return c.m_details.invoice.id; }
    static app::providers::ProviderContainer &container(const InvoiceActionController &c) { return c.container(); }
    static DateTime now(const InvoiceActionController &c);
    static QCoro::Task<> changed(InvoiceActionController &c) { return c.changed(); }
    static void deleted(InvoiceActionController &c);
    static QCoro::Task<> openInvoice(InvoiceActionController &c, qint64 invoiceId);
    // The screen's agency settings builder, or one of a page saying it is not available yet.
    static std::function<QWidget *()> agencySettingsPage(const InvoiceActionController &c);
};

} // namespace korvik::invoices
