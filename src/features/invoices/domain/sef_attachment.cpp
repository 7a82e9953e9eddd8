/*
 * Converts attachment metadata between the invoice row's JSON text and SefAttachment values, and
 * holds the limits that metadata must meet. Decoding parses the text, builds each entry with
 * fromJson and then runs the same validation that callers can use directly on a list of their own.
 * Low-level faults start as TypeError or JSON errors and leave decodeSefAttachments as one
 * SefAttachmentException. No file is opened here: size and digest are checked for form, not
 * against the bytes on disk.
 */
#include "features/invoices/domain/sef_attachment.h"

#include "core/database/rows/invoice.h"
#include "core/json/json.h"

#include <QSet>

namespace korvik::invoices {

namespace {

constexpr int maxAttachments = 3;
// Decimal megabytes: 25,000,000 bytes pass and 25,000,001 do not, although 25 MiB would be
// 26,214,400.
constexpr qint64 maxAttachmentBytes = 25'000'000;

QString decodingMessage()
{
    return QStringLiteral("Podaci o prilozima nisu ispravni. Proverite priloge fakture.");
}

// Folds an absent key and a value that is not text into the same TypeError, so fromJson needs no
// check of its own for the text members.
QString member(const Json &json, const char *key)
{
    const auto found = json.find(key);
    const std::optional<QString> text = found == json.end() ? std::nullopt : json::toQString(*found);
    if (!text)
        throw TypeError(TechnicalText(QStringLiteral("attachment member %1 is not a text").arg(QLatin1String(key))));
    return *text;
}

// The extension is compared in lower case, so "Racun.PDF" passes, while "a/b.pdf" fails on the
// slash.
bool isWellFormedName(const QString &name)
{
    if (name.isEmpty() || !name.toLower().endsWith(QLatin1String(".pdf")))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u <= 0x1F || u == 0x7F || u == u'/' || u == u'\\')
            return false;
    }
    return true;
}

// Upper-case digits are refused because digests are compared as plain text by the defaulted
// equality, where "AB" and "ab" would differ.
bool isLowerHexDigest(const QString &digest)
{
    if (digest.size() != 64)
        return false;
    for (QChar c : digest) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

} // namespace

Json SefAttachment::toJson() const
{
    // The ordered JSON type keeps insertion order, so the order of these assignments is the order
    // in the stored text.
    Json json = Json::object();
    json["id"] = json::string(id);
    json["name"] = json::string(name);
    json["path"] = json::string(path);
    json["size"] = size;
    json["sha256"] = json::string(sha256);
    return json;
}

SefAttachment SefAttachment::fromJson(const Json &json)
{
    if (!json.is_object())
        throw TypeError(TechnicalText(QStringLiteral("an attachment is not an object")));
    SefAttachment attachment;
    attachment.id = member(json, "id");
    attachment.name = member(json, "name");
    attachment.path = member(json, "path");
    const auto size = json.find("size");
    const std::optional<qint64> bytes = size == json.end() ? std::nullopt : json::toInt64(*size);
    if (!bytes)
        throw TypeError(TechnicalText(QStringLiteral("attachment member size is not an integer")));
    attachment.size = *bytes;
    attachment.sha256 = member(json, "sha256");
    return attachment;
}

QString SefAttachmentException::kind() const
{
    return QStringLiteral("SefAttachmentException");
}

QList<SefAttachment> decodeSefAttachments(const std::optional<QString> &json)
{
    if (!json)
        return {};
    QList<SefAttachment> attachments;
    try {
        const Json list = json::parse(*json);
        if (!list.is_array())
            throw TypeError(TechnicalText(QStringLiteral("the attachments are not a list")));
        for (const Json &item : list)
            attachments.append(SefAttachment::fromJson(item));
        // Runs inside the try block on purpose of the single message: a list of four entries, for
        // example, raises the limit error here and leaves as the general decoding text.
        validateSefAttachmentMetadata(attachments);
    } catch (const std::exception &) {
        // Our own errors and the JSON library's (a value it cannot represent) alike.
        throw SefAttachmentException(decodingMessage());
    }
    return attachments;
}

void validateSefAttachmentMetadata(const QList<SefAttachment> &attachments)
{
    if (attachments.size() > maxAttachments)
        throw SefAttachmentException(QStringLiteral("Dozvoljena su najviše 3 PDF priloga."));
    // Ids are compared over the whole list before any entry is checked, so a repeated id is
    // reported even when an earlier entry also has a bad name. The comparison is exact, including
    // case.
    QSet<QString> ids;
    for (const SefAttachment &attachment : attachments) {
        if (ids.contains(attachment.id))
            throw SefAttachmentException(QStringLiteral("Prilozi moraju imati različite reference."));
        ids.insert(attachment.id);
    }
    for (const SefAttachment &attachment : attachments) {
        if (attachment.id.isEmpty() || attachment.path.isEmpty() || !isWellFormedName(attachment.name) ||
            !isLowerHexDigest(attachment.sha256)) {
            throw SefAttachmentException(QStringLiteral("Prilog '") + attachment.name +
                                         QStringLiteral("' mora biti ispravan PDF dokument."));
        }
        if (attachment.size <= 0 || attachment.size > maxAttachmentBytes) {
            throw SefAttachmentException(QStringLiteral("Prilog '") + attachment.name +
                                         QStringLiteral("' mora biti neprazan i najviše 25 MB."));
        }
    }
}

bool canEditSefAttachments(const database::Invoice &invoice)
{
    // These are values of the invoice's own status; the list below holds values of its SEF send
    // state. "sent" therefore permits editing in the first and blocks it in the second.
    static const QStringList editableStatuses{QStringLiteral("draft"), QStringLiteral("sent"), QStringLiteral("paid")};
    // "failed" and "authenticationFailed" did not reach SEF: the attachments may change.
    static const QStringList sendsThatBlock{QStringLiteral("sent"), QStringLiteral("pending"),
                                            QStringLiteral("unknown"), QStringLiteral("sefRejected")};
    // A null send state blocks nothing, whereas an id blocks by being present, whatever its value.
    return invoice.market == QLatin1String("domestic") && invoice.documentKind == QLatin1String("invoice") &&
           editableStatuses.contains(invoice.status) && !invoice.sefInvoiceId && !invoice.sefSalesInvoiceId &&
           !(invoice.sefStatus && sendsThatBlock.contains(*invoice.sefStatus));
}

} // namespace korvik::invoices
