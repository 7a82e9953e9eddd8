#pragma once

#include "features/invoices/domain/invoice_outcomes.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvik::invoices {

struct GeneratedPdfDocument;
struct InvoiceDetails;

// One e-mail about a document, with its PDF to attach.
struct InvoiceEmailMessage
{
    // The client's e-mail address; empty when the client has none.
    QString recipient;
    QString subject;
    QString body;
    QByteArray pdfBytes;
    QString pdfFileName;

    // The message of a stored document: to the client's address, the subject the document's
    // title and number label ("Faktura 12/2025"), a short body in the document's language
    // signed by the issuer, and the generated PDF as its attachment.
    static InvoiceEmailMessage fromInvoice(const InvoiceDetails &details, const GeneratedPdfDocument &pdf);

    friend bool operator==(const InvoiceEmailMessage &, const InvoiceEmailMessage &) = default;
};

// How a hand-off ended, with the path of the PDF copy the gateway kept (when it kept one).
struct InvoiceEmailResult
{
    InvoiceEmailOutcome outcome = InvoiceEmailOutcome::unavailable;
    std::optional<QString> attachmentPath;

    friend bool operator==(const InvoiceEmailResult &, const InvoiceEmailResult &) = default;
};

// Hands a message to the system's e-mail program.
class InvoiceEmailGateway
{
public:
    virtual ~InvoiceEmailGateway();
    virtual QCoro::Task<InvoiceEmailResult> compose(InvoiceEmailMessage message) = 0;
};

} // namespace korvik::invoices
