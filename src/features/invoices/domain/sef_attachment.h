#pragma once

#include "core/errors/errors.h"

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::database {
struct Invoice;
}

namespace korvik::invoices {

// One PDF attachment of a SEF invoice as the invoice row's metadata names it: its reference
// ("PDF-" and a UUID), the file name shown to the user, where the file lies on this machine,
// its length and the lower-case hexadecimal SHA-256 of its bytes.
struct SefAttachment
{
    QString id;
    QString name;
    QString path;
    qint64 size = 0;
    QString sha256;

    // {"id", "name", "path", "size", "sha256"} in this order: the stored form of
    // `sef_attachments_json` entries keeps it.
    nlohmann::ordered_json toJson() const;
    // Reads the five members; a missing member or one of another type (four texts and an
    // integer) throws TypeError. Other members are ignored.
    static SefAttachment fromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const SefAttachment &, const SefAttachment &) = default;
};

// An attachment with the bytes of its file, read and verified by the attachment service; the
// UBL generator embeds them. QByteArray shares its bytes between copies, so a payload handed
// on never copies the file.
struct SefAttachmentPayload
{
    SefAttachment attachment;
    QByteArray bytes;

    friend bool operator==(const SefAttachmentPayload &, const SefAttachmentPayload &) = default;
};

// The failure of the attachment feature; the message is the finished user text.
class SefAttachmentException : public Error
{
public:
    using Error::Error;
    QString kind() const override;
};

// The attachments a stored `sef_attachments_json` names: none for a null column; otherwise
// the text must be a JSON array of attachment objects that pass validateSefAttachmentMetadata.
// Any defect throws SefAttachmentException "Podaci o prilozima nisu ispravni. Proverite priloge
// fakture." (never the validation's own message: a damaged column is one fault to the user).
QList<SefAttachment> decodeSefAttachments(const std::optional<QString> &json);

// At most 3 attachments, distinct ids, and for each in order a well-formed PDF entry (id,
// path and name present, the name without control characters or slashes and ending in
// ".pdf" in any case, the digest 64 lower-case hex digits) of 1 to 25,000,000 bytes. Throws
// SefAttachmentException with the first rule that fails.
void validateSefAttachmentMetadata(const QList<SefAttachment> &attachments);

// Whether the invoice's attachments may still be added, replaced or removed: a domestic
// invoice (not an advance or pro-forma) that is a draft, sent or paid, carries no SEF id (0
// counts as one) and has no send that went out or may have gone out.
bool canEditSefAttachments(const database::Invoice &invoice);

} // namespace korvik::invoices
