/*
 * Runs a storno across two systems, SEF and the local books, in an order that never cancels
 * locally what SEF still holds as active. preflight reads the document, refreshes its SEF state if
 * it was sent there, and picks a route; cancel repeats that check, sends the SEF storno if the
 * route asks for it, and then cancels locally through InvoiceService. Once SEF has the storno, a
 * local failure gets its own exception, so the user is led to reconcile instead of sending again.
 */
#include "features/invoices/application/invoice_storno_service.h"

#include "features/invoices/application/invoice_service.h"
#include "features/invoices/application/sef_storno_gateways.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/domain/sef_document_rules.h"
#include "features/invoices/domain/sef_environment.h"
#include "features/invoices/domain/sef_storno_exception.h"

#include <QCoro/QCoroFuture>

namespace korvik::invoices {

namespace {

bool isIssued(const database::Invoice &invoice)
{
    return invoice.status == QStringLiteral("sent") || invoice.status == QStringLiteral("paid");
}

// A missing document and a proforma get the same refusal; a proforma has its own path,
// InvoiceService::cancelProforma.
InvoiceDetails requireStornoDocument(const std::optional<InvoiceDetails> &details)
{
    if (!details || InvoiceDocumentKind::fromDatabase(details->invoice.documentKind) == InvoiceDocumentKind::proforma)
        throw StateError(QStringLiteral("Faktura nije dostupna za storno."));
    return *details;
}

} // namespace

LocalStornoRecoveryException::LocalStornoRecoveryException(std::source_location where)
    : Error(QStringLiteral("SEF storno je potvrđen, ali lokalno stanje nije usklađeno. Koristite „Uskladi lokalno "
                           "stanje“. Novi SEF storno zahtev neće biti poslat."),
            where)
{
}

QString LocalStornoRecoveryException::kind() const
{
    return QStringLiteral("LocalStornoRecoveryException");
}

InvoiceStornoService::InvoiceStornoService(std::shared_ptr<InvoiceRepository> repository,
                                           std::shared_ptr<InvoiceService> invoiceService,
                                           std::shared_ptr<SefStornoGateway> sefStorno,
                                           std::shared_ptr<SefStatusGateway> sefStatus)
    : m_repository(std::move(repository)), m_invoiceService(std::move(invoiceService)),
      m_sefStorno(std::move(sefStorno)), m_sefStatus(std::move(sefStatus))
{
}

QCoro::Task<InvoiceStornoCheck> InvoiceStornoService::preflight(qint64 invoiceId) const
{
    // Local copies of the pointers keep the collaborators alive across the suspensions below, even
    // if this service is destroyed meanwhile.
    const std::shared_ptr<InvoiceRepository> repository = m_repository;
    const std::shared_ptr<SefStatusGateway> sefStatus = m_sefStatus;
    InvoiceDetails details = requireStornoDocument(co_await repository->getDetails(invoiceId));
    const database::Invoice &invoice = details.invoice;
    if (invoice.status == QStringLiteral("cancelled"))
        co_return InvoiceStornoCheck{details, InvoiceStornoRoute::alreadyCancelled};
    if (!isIssued(invoice))
        throw StateError(QStringLiteral("Samo izdata faktura može da se stornira."));
    if (!hasSefExposure(invoice))
        co_return InvoiceStornoCheck{details, InvoiceStornoRoute::local};
    // Exposure without a completed send, or without a positive sales id, leaves unclear what SEF
    // holds. Neither route would be right, so the storno stops here; a missing id counts as 0 and
    // is refused too.
    if (invoice.sefStatus != QStringLiteral("sent") || invoice.sefSalesInvoiceId.value_or(0) <= 0)
        throw StateError(QStringLiteral("Potrebna je provera prethodnog SEF slanja. Lokalni storno nije izvršen."));

    co_await sefStatus->refreshStatus(invoiceId);
    // The details read above predate the refresh. The route must be chosen from the row as it
    // stands now.
    InvoiceDetails fresh = requireStornoDocument(co_await repository->getDetails(invoiceId));
    const database::Invoice &current = fresh.invoice;
    if (current.status == QStringLiteral("cancelled"))
        co_return InvoiceStornoCheck{fresh, InvoiceStornoRoute::alreadyCancelled};
    // Both signs are required, the remote status and the confirmed local record. With only one of
    // them the document goes on to the checks below.
    if (current.sefRemoteStatus == QStringLiteral("Storno") && isSefStornoConfirmed(current))
        co_return InvoiceStornoCheck{fresh, InvoiceStornoRoute::reconcile};
    if (canStornoOnSef(current))
        co_return InvoiceStornoCheck{fresh, InvoiceStornoRoute::sef};
    const std::optional<QString> &state = current.sefStornoState;
    // Reached when SEF accepts no storno now. A request that was already started, or a
    // confirmation the remote status does not bear out, is reported as unknown; an empty or other
    // state means the status does not allow a storno.
    const bool undecided = state == QStringLiteral("pending") || state == QStringLiteral("unknown") ||
                           state == QStringLiteral("confirmed");
    throw SefStornoException(undecided ? SefStornoFailure::unknown : SefStornoFailure::statusNotAllowed, std::nullopt,
                             SefEnvironment::ofInvoice(current).value_or(SefEnvironment::demo));
}

QCoro::Task<LocalStornoResult> InvoiceStornoService::cancel(qint64 invoiceId, DateTime stornoDate, QString reason,
                                                            bool reconcileRouteShown) const
{
    const std::shared_ptr<InvoiceService> invoiceService = m_invoiceService;
    const std::shared_ptr<SefStornoGateway> sefStorno = m_sefStorno;
    const InvoiceStornoCheck check = co_await preflight(invoiceId);
    if (check.route == InvoiceStornoRoute::alreadyCancelled)
        co_return LocalStornoResult::alreadyCancelled;
    // The user agreed to a local reconciliation only. If the fresh check gives another route,
    // going on could send a storno to SEF that was never shown to them.
    if (reconcileRouteShown && check.route != InvoiceStornoRoute::reconcile)
        throw StateError(QStringLiteral("SEF trenutno ne potvrđuje storno. Lokalno usklađivanje nije izvršeno."));
    // If this throws, the error reaches the caller as it is and the local books stay untouched.
    if (check.route == InvoiceStornoRoute::sef)
        co_await sefStorno->storno(invoiceId, reason);
    if (check.route == InvoiceStornoRoute::local)
        co_return co_await invoiceService->cancelSentInvoice(invoiceId, stornoDate);
    // SEF holds the storno from here on: whatever stops the local books must not read as a
    // storno that failed, or the user would send a new request.
    std::optional<LocalStornoResult> result;
    try {
        result = co_await invoiceService->cancelSentInvoice(invoiceId, stornoDate);
    } catch (...) {
    }
    // An empty result means that the local call threw. An answer of alreadyCancelled is still a
    // result and is returned as success.
    if (!result)
        throw LocalStornoRecoveryException();
    co_return *result;
}

} // namespace korvik::invoices
