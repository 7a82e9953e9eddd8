// What an invoice row keeps of SEF, as a damaged workspace or a restored backup could hold it,
// and SEF's answers: the attachments column, the stored last error and the rejection and
// duplicate readers over the same text. None fails but with our own attachment error;
// attachments that decode are valid and read back the same from their written form; a
// rejection has three trimmed non-empty texts and reads back the same from its stored form.

#include "core/json/json.h"
#include "features/invoices/domain/sef_attachment.h"
#include "features/invoices/domain/sef_demo_validation_rejection.h"
#include "fuzz_support.h"

using namespace korvik;
using invoices::SefAttachment;
using invoices::SefDemoValidationRejection;

namespace {

bool trimmedNonEmpty(const QString &text)
{
    return !text.isEmpty() && text == text.trimmed();
}

void checkRejection(const std::optional<SefDemoValidationRejection> &rejection)
{
    if (!rejection)
        return;
    fuzz::require(trimmedNonEmpty(rejection->errorCode) && trimmedNonEmpty(rejection->message) &&
                      trimmedNonEmpty(rejection->fieldName),
                  "a rejection has three trimmed texts");
    Json stored = Json::object();
    stored["ErrorCode"] = json::string(rejection->errorCode);
    stored["Message"] = json::string(rejection->message);
    stored["FieldName"] = json::string(rejection->fieldName);
    const QString text = QStringLiteral("HTTP 422: ") + QString::fromUtf8(json::toCompact(stored));
    fuzz::require(SefDemoValidationRejection::fromStoredError(text) == rejection,
                  "a rejection reads back from its stored form");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzz::text(data, size);
    try {
        const QList<SefAttachment> attachments = invoices::decodeSefAttachments(text);
        invoices::validateSefAttachmentMetadata(attachments);
        Json written = Json::array();
        for (const SefAttachment &attachment : attachments)
            written.push_back(attachment.toJson());
        fuzz::require(invoices::decodeSefAttachments(QString::fromUtf8(json::toCompact(written))) == attachments,
                      "decoded attachments read back the same");
    } catch (const invoices::SefAttachmentException &error) {
        fuzz::require(error.message() == QStringLiteral("Podaci o prilozima nisu ispravni. Proverite priloge fakture."),
                      "a damaged column gives the one decoding message");
    }

    checkRejection(SefDemoValidationRejection::fromStoredError(text));
    for (int status : {400, 422})
        checkRejection(SefDemoValidationRejection::parse(status, text));
    fuzz::require(!invoices::sefUnknownOutcomeUserMessage(text).isEmpty(), "an uncertain send has a text");
    return 0;
}
