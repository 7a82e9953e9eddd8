#pragma once

#include "core/time/date_time.h"
#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/domain/sef/sef_invoice_validator.h"
#include "features/invoices/domain/sef_validation_result.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

// What one generation gave: always the validation, and the document only when it was written.
struct SefUblGenerationResult
{
    SefValidationResult validation;
    std::optional<QString> xml;
};

// The one writer of outgoing SEF documents: a UBL 2.1 Invoice under EN 16931 with the Serbian
// 2022 CIUS and, for a final invoice after advances, its national extension. It writes nothing
// the validator refuses, and nothing whose attachment payloads differ from the attachment list
// the invoice stores. The whole document is built in memory as one compact UTF-8 text.
class SefUblInvoiceGenerator
{
public:
    SefUblGenerationResult generate(const InvoiceDetails &details) const;

    // The value with exactly that many decimals (2, 3 or 4), "-" before a negative one, no
    // thousands separators: fixed(-5, 2) is "-0.05". Other decimals throw ArgumentError.
    static QString fixed(qint64 value, int decimals);
    // The local calendar day as yyyy-MM-dd.
    static QString date(const DateTime &value);
    // The tax id trimmed, without a leading "RS" in any letter case.
    static QString domesticPib(const QString &taxId);

private:
    SefInvoiceValidator m_validator;
};

} // namespace korvik::invoices
