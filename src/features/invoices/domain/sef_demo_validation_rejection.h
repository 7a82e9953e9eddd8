#pragma once

#include <QString>

#include <optional>

namespace korvik::invoices {

// SEF's structured refusal of a document (HTTP 400 or 422 with a JSON object naming the error
// code, the message and the field): the document was not created and may be corrected and
// sent again. All three texts are trimmed and not empty.
struct SefDemoValidationRejection
{
    QString errorCode;
    QString message;
    QString fieldName;

    // The rejection an answer carries: status 400 or 422 and a JSON object whose
    // "ErrorCode", "Message" and "FieldName" (names compared without case; the first text
    // value of each counts) are not blank. An answer that complains of a duplicate or a
    // request id is no rejection: that send may have created the document.
    static std::optional<SefDemoValidationRejection> parse(std::optional<int> httpStatus,
                                                           const std::optional<QString> &body);
    // The rejection recorded in an invoice's last SEF error, stored as "HTTP 400: {...}" or
    // "HTTP 422: {...}" (the JSON may span lines); any other text gives none.
    static std::optional<SefDemoValidationRejection> fromStoredError(const std::optional<QString> &storedError);

    friend bool operator==(const SefDemoValidationRejection &, const SefDemoValidationRejection &) = default;
};

// What the user is told of a send whose outcome is uncertain: SEF's own duplicate complaint
// (a JSON detail whose "ErrorCode" names a duplicate) gets its sentence, anything else the
// general one. Both forbid sending again before the status is checked.
QString sefUnknownOutcomeUserMessage(const std::optional<QString> &detail);

// The user text of a rejection, by the field and error code SEF named; a generic sentence
// without one.
QString sefRejectionUserMessage(const std::optional<SefDemoValidationRejection> &rejection);

} // namespace korvik::invoices
