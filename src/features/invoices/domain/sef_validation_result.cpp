/*
 * Supplies the small taxpayer's tax codes and derives a result with an attachment error from an
 * existing one, which stays unchanged.
 */
#include "features/invoices/domain/sef_validation_result.h"

namespace korvik::invoices {

SefTaxTreatment SefTaxTreatment::smallTaxpayer()
{
    return {QStringLiteral("SS"), QStringLiteral("PDV-RS-33")};
}

SefValidationResult SefValidationResult::attachmentError(const QString &message) const
{
    SefValidationResult result = *this;
    // This one entry is enough to make valid() false.
    result.errors.append({QStringLiteral("attachments"), message});
    result.taxAmountMinor = 0;
    return result;
}

} // namespace korvik::invoices
