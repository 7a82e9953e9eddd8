/*
 * Turns a stored document and its generated PDF into a ready-to-send message. The title, number
 * label, language and issuer come from the InvoiceDocumentData built from the details, while the
 * recipient is read from the details directly.
 */
#include "features/invoices/application/invoice_document_data.h"
#include "features/invoices/application/invoice_email_gateway.h"
#include "features/invoices/application/pdf_actions.h"
#include "features/invoices/domain/invoice_details.h"

namespace korvik::invoices {

// Defined out of line, so the vtable has one home.
InvoiceEmailGateway::~InvoiceEmailGateway() = default;

InvoiceEmailMessage InvoiceEmailMessage::fromInvoice(const InvoiceDetails &details, const GeneratedPdfDocument &pdf)
{
    const InvoiceDocumentData document = InvoiceDocumentData::fromDetails(details);
    const QString title = document.title();
    const QString numberLabel = document.numberLabel.trimmed();
    // A blank number label leaves the title alone, with no trailing space.
    const QString subject = numberLabel.isEmpty() ? title : title + QLatin1Char(' ') + numberLabel;
    const QString issuer = document.issuerName.trimmed();

    QString body;
    if (document.language == InvoiceLanguage::english) {
        body = QStringLiteral("Hello,\n\nplease find attached the document ") + subject +
               QStringLiteral(".\n\nKind regards");
    } else {
        body = QStringLiteral("Poštovani,\n\nu prilogu vam šaljemo dokument ") + subject +
               QStringLiteral(".\n\nSrdačan pozdrav");
    }
    // Both closings end without punctuation, so the comma is added only when an issuer name
    // follows.
    body += issuer.isEmpty() ? QStringLiteral("\n") : QStringLiteral(",\n") + issuer + QLatin1Char('\n');

    InvoiceEmailMessage message;
    // A missing client and a client without an address both give an empty recipient.
    message.recipient = details.client && details.client->email ? details.client->email->trimmed() : QString();
    message.subject = subject;
    message.body = body;
    message.pdfBytes = pdf.bytes;
    message.pdfFileName = pdf.fileName;
    return message;
}

} // namespace korvik::invoices
