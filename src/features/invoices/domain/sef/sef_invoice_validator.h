#pragma once

#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/domain/sef_validation_result.h"

#include <QString>

namespace korvik::invoices {

// Decides whether a stored invoice or advance invoice may become a SEF document, and computes
// the amounts that document carries. It accepts one tax situation only: a domestic RSD
// document of the small taxpayer ("SS" with "PDV-RS-33") without discounts. Every rule runs,
// so the user sees all that stops a send at once; nothing here throws on stored data.
class SefInvoiceValidator
{
public:
    SefValidationResult validate(const InvoiceDetails &details) const;
};

// Whether every character of the text can stand in an XML 1.0 document: no C0 control but tab,
// line feed and carriage return, no U+FFFE or U+FFFF, no unpaired surrogate.
bool isXmlWritable(const QString &text);

} // namespace korvik::invoices
