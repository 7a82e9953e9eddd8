/*
 * Runs the metadata check before building the JSON array, so a refused list ends in the exception
 * and never in partial text.
 */
#include "features/invoices/domain/sef/sef_attachment_encoding.h"

#include "core/json/json.h"

namespace korvik::invoices {

QString encodeSefAttachments(const QList<SefAttachment> &attachments)
{
    validateSefAttachmentMetadata(attachments);
    Json list = Json::array();
    for (const SefAttachment &attachment : attachments)
        list.push_back(attachment.toJson());
    return QString::fromUtf8(json::toCompact(list));
}

} // namespace korvik::invoices
