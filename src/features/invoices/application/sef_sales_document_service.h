#pragma once

#include "features/invoices/domain/invoice_outcomes.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace korvik::invoices {

// The SEF documents of one invoice that was sent or imported: its SEF status, XML and PDF,
// and the recovery of a send whose outcome stayed uncertain. Every SEF failure is a
// SefReadException. The working service registers itself through
// sefSalesDocumentServiceProvider; until one does, the screens offer none of its actions.
class SefSalesDocumentService
{
public:
    virtual ~SefSalesDocumentService() = default;

    // Reads the SEF status of the invoice's sales document, stores it on the invoice with
    // the time of the check, and returns the status text.
    virtual QCoro::Task<QString> refreshStatus(qint64 invoiceId) = 0;

    // The UBL XML of the invoice: an imported document's stored copy (no request, no
    // account check), otherwise read from SEF.
    virtual QCoro::Task<QByteArray> downloadXml(qint64 invoiceId) = 0;

    // Tries to prove what became of the invoice's uncertain send. Without a candidate sales
    // id it may ask for one (needsSalesId); a candidate of 0 or less is unresolved.
    virtual QCoro::Task<SefRecoveryResult> recover(qint64 invoiceId,
                                                   std::optional<qint64> candidateSalesId = std::nullopt) = 0;

    // One read of SEF's PDF of the invoice, without waiting.
    virtual QCoro::Task<QByteArray> downloadPdf(qint64 invoiceId) = 0;

    // SEF's PDF of the invoice, waiting 5 s (at most twice) while SEF still prepares it and
    // calling `onPreparing` each time. `isActive` is asked before every read; false ends the
    // call with the state error "Preuzimanje je prekinuto.".
    virtual QCoro::Task<QByteArray> downloadPdfWhenReady(qint64 invoiceId, std::function<bool()> isActive,
                                                         std::function<void()> onPreparing = {}) = 0;
};

} // namespace korvik::invoices
