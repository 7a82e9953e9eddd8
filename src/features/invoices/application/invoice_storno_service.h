#pragma once

#include "core/errors/errors.h"
#include "core/time/date_time.h"
#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/domain/invoice_outcomes.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <memory>

namespace korvik::invoices {

class InvoiceRepository;
class InvoiceService;
class SefStatusGateway;
class SefStornoGateway;

// The document as the storno dialog shows it and the way its storno has to go.
struct InvoiceStornoCheck
{
    InvoiceDetails details;
    InvoiceStornoRoute route = InvoiceStornoRoute::local;
};

// SEF holds the storno but the local books could not follow: the user reconciles locally;
// no new storno request goes to SEF.
class LocalStornoRecoveryException : public Error
{
public:
    explicit LocalStornoRecoveryException(std::source_location where = std::source_location::current());
    QString kind() const override;
};

// Decides whether a storno is local, goes through SEF first, or only reconciles a storno SEF
// already confirmed, and then cancels the document locally (InvoiceService::cancelSentInvoice).
class InvoiceStornoService
{
public:
    InvoiceStornoService(std::shared_ptr<InvoiceRepository> repository, std::shared_ptr<InvoiceService> invoiceService,
                         std::shared_ptr<SefStornoGateway> sefStorno, std::shared_ptr<SefStatusGateway> sefStatus);

    // A document SEF holds (send state "sent", a sales id) has its status refreshed first;
    // then the route, or SefStornoException when SEF allows no storno now. Other refusals are
    // StateErrors with the user text.
    QCoro::Task<InvoiceStornoCheck> preflight(qint64 invoiceId) const;

    // Runs the preflight again; route sef: the SEF storno, then the local one. A local storno
    // that fails after SEF holds the storno (routes sef and reconcile) raises
    // LocalStornoRecoveryException.
    QCoro::Task<LocalStornoResult> cancel(qint64 invoiceId, DateTime stornoDate, QString reason,
                                          bool reconcileRouteShown) const;

private:
    std::shared_ptr<InvoiceRepository> m_repository;
    std::shared_ptr<InvoiceService> m_invoiceService;
    std::shared_ptr<SefStornoGateway> m_sefStorno;
    std::shared_ptr<SefStatusGateway> m_sefStatus;
};

} // namespace korvik::invoices
