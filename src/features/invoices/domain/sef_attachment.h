#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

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

} // namespace korvik::invoices
