#include "features/invoices/presentation/actions/invoice_action_handlers.h"

namespace korvik::invoices {

QCoro::Task<> InvoiceActionController::Handlers::preview(InvoiceActionController &)
{
    throw StateError(QStringLiteral("Ova akcija još nije dostupna."));
    co_return;
}

QCoro::Task<> InvoiceActionController::Handlers::repeat(InvoiceActionController &)
{
    throw StateError(QStringLiteral("Ova akcija još nije dostupna."));
    co_return;
}

QCoro::Task<> InvoiceActionController::Handlers::email(InvoiceActionController &)
{
    throw StateError(QStringLiteral("Ova akcija još nije dostupna."));
    co_return;
}

QCoro::Task<> InvoiceActionController::Handlers::pay(InvoiceActionController &)
{
    throw StateError(QStringLiteral("Ova akcija još nije dostupna."));
    co_return;
}

QCoro::Task<> InvoiceActionController::Handlers::historicalNumber(InvoiceActionController &)
{
    throw StateError(QStringLiteral("Ova akcija još nije dostupna."));
    co_return;
}

QCoro::Task<> InvoiceActionController::Handlers::pdfOutput(InvoiceActionController &, PdfExportAction)
{
    throw StateError(QStringLiteral("Ova akcija još nije dostupna."));
    co_return;
}

QCoro::Task<> InvoiceActionController::Handlers::payments(InvoiceActionController &, bool)
{
    throw StateError(QStringLiteral("Ova akcija još nije dostupna."));
    co_return;
}

} // namespace korvik::invoices
