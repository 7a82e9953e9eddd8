#pragma once

#include "features/invoices/domain/sef_attachment.h"

#include <QList>
#include <QString>

namespace korvik::invoices {

// The stored form of an attachment list (`sef_attachments_json`, the send's snapshot): a
// compact JSON array of {"id", "name", "path", "size", "sha256"} objects in list order, "[]"
// for none. The list must pass validateSefAttachmentMetadata; its SefAttachmentException
// propagates.
QString encodeSefAttachments(const QList<SefAttachment> &attachments);

} // namespace korvik::invoices
