#pragma once

#include "features/invoices/domain/sef_environment.h"
#include "features/invoices/domain/sef_send_result.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

// The screens' entry to sending an invoice to SEF. The working coordinator (over the invoice
// repository, the SEF configuration, the validator, the attachment service and the demo and
// production submissions) registers itself through sefSendCoordinatorProvider; until one does,
// the screens offer no SEF send.
class SefSendCoordinator
{
public:
    virtual ~SefSendCoordinator() = default;

    // Whether the invoice can be sent now, from local data and the attachment files only;
    // never contacts SEF. Rule violations are problems of the result; it throws only for
    // unexpected failures (the database).
    virtual QCoro::Task<SefSendPreflight> preflight(qint64 invoiceId) = 0;

    // Runs the preflight again and sends through the submission of `environment`, but only
    // while that is still the preflight's environment and the invoice's attachment JSON is
    // still the one the user confirmed (two absent ones are equal). Every expected failure
    // is a result, never an exception.
    virtual QCoro::Task<SefSendResult> send(qint64 invoiceId, std::optional<QString> confirmedAttachmentsJson,
                                            SefEnvironment environment) = 0;
};

} // namespace korvik::invoices
