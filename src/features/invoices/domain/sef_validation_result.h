#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

// One finding of the SEF validation: the field it belongs to ("issuerTaxId", "attachments",
// ...) and the Serbian message.
struct SefValidationIssue
{
    QString fieldKey;
    QString message;

    friend bool operator==(const SefValidationIssue &, const SefValidationIssue &) = default;
};

// A tax category with its exemption reason; SEF sends accept only the small taxpayer's
// "SS" with "PDV-RS-33".
struct SefTaxTreatment
{
    QString taxCategory;
    QString exemptionReasonCode;

    static SefTaxTreatment smallTaxpayer();

    friend bool operator==(const SefTaxTreatment &, const SefTaxTreatment &) = default;
};

// What the SEF validation found of one document and the amounts its UBL form carries.
// Errors block a send, warnings do not.
struct SefValidationResult
{
    QList<SefValidationIssue> errors;
    QList<SefValidationIssue> warnings;
    qint64 lineTotalMinor = 0;
    qint64 taxExclusiveTotalMinor = 0;
    qint64 taxAmountMinor = 0;
    qint64 payableAmountMinor = 0;
    std::optional<SefTaxTreatment> taxTreatment;

    bool valid() const { return errors.isEmpty(); }
    // A copy with one more error under "attachments"; the tax amount stays 0.
    SefValidationResult attachmentError(const QString &message) const;

    friend bool operator==(const SefValidationResult &, const SefValidationResult &) = default;
};

} // namespace korvik::invoices
