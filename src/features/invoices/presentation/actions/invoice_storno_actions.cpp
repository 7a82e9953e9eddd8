#include "features/invoices/presentation/actions/invoice_action_handlers.h"

namespace korvik::invoices {

QCoro::Task<> InvoiceActionController::Handlers::cancel(InvoiceActionController &)
{
    throw StateError(QStringLiteral("Ova akcija još nije dostupna."));
    co_return;
}

QCoro::Task<> InvoiceActionController::Handlers::restore(InvoiceActionController &)
{
    throw StateError(QStringLiteral("Ova akcija još nije dostupna."));
    co_return;
}

QCoro::Task<> InvoiceActionController::Handlers::deleteDraft(InvoiceActionController &)
{
    throw StateError(QStringLiteral("Ova akcija još nije dostupna."));
    co_return;
}

QCoro::Task<> InvoiceActionController::Handlers::deleteIssued(InvoiceActionController &)
{
    throw StateError(QStringLiteral("Ova akcija još nije dostupna."));
    co_return;
}

QCoro::Task<> InvoiceActionController::Handlers::deleteAdvance(InvoiceActionController &)
{
    throw StateError(QStringLiteral("Ova akcija još nije dostupna."));
    co_return;
}

QCoro::Task<> InvoiceActionController::Handlers::cancelProforma(InvoiceActionController &)
{
    throw StateError(QStringLiteral("Ova akcija još nije dostupna."));
    co_return;
}

QCoro::Task<> InvoiceActionController::Handlers::sefStorno(InvoiceActionController &, bool)
{
    throw StateError(QStringLiteral("Ova akcija još nije dostupna."));
    co_return;
}

} // namespace korvik::invoices
