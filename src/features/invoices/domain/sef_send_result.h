#pragma once

#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/domain/sef_environment.h"
#include "features/invoices/domain/sef_validation_result.h"

#include <QStringList>

#include <optional>

namespace korvik::invoices {

// How a SEF send ended, on the whole send road from the preflight to SEF's answer. Never
// stored: the invoice row keeps its own send state texts.
enum class SefSendState {
    // SEF confirmed the document with its three ids; recorded as sent.
    success,
    // The agency's configuration, environment, key or confirmation does not allow the send;
    // nothing was sent.
    configurationFailed,
    // The invoice or its attachments are not ready; nothing was sent.
    readinessValidationFailed,
    // The invoice already has a SEF document.
    alreadySent,
    // SEF refused the API key (401 or 403).
    authenticationFailed,
    // SEF refused the document with a structured validation rejection; it was not created.
    sefRejected,
    // The request never left the machine.
    networkFailureBeforeSend,
    // SEF may or may not have created the document; it must be checked before anything else.
    unknownOutcome,
};

// The outcome of one send.
struct SefSendResult
{
    SefSendState state = SefSendState::configurationFailed;
    // Absent when no request id was made or known.
    std::optional<QString> requestId;
    // Absent when no answer arrived.
    std::optional<int> httpStatus;
    // The stored error detail, when there is one.
    std::optional<QString> detail;
    // Only for a readinessValidationFailed result that carries one.
    std::optional<SefValidationResult> validation;

    friend bool operator==(const SefSendResult &, const SefSendResult &) = default;
};

// Whether an invoice can be sent to SEF now, judged on local data only, and if not why.
struct SefSendPreflight
{
    // Absent when the invoice does not exist.
    std::optional<InvoiceDetails> details;
    // Serbian sentences in the order found, without repetition.
    QStringList problems;
    // Only alreadySent or unknownOutcome.
    std::optional<SefSendState> blockingState;
    // The attachments' problem, also among the problems.
    std::optional<QString> attachmentError;
    // The problems lie in the agency's settings: the user is offered those.
    bool agencySettingsProblem = false;
    // The configured environment (demo in the early answers).
    SefEnvironment environment = SefEnvironment::demo;

    // No problem, no blocking state, and the details are there.
    bool ready() const { return problems.isEmpty() && !blockingState && details.has_value(); }

    friend bool operator==(const SefSendPreflight &, const SefSendPreflight &) = default;
};

} // namespace korvik::invoices
