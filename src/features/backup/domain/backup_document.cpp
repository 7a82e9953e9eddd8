/*
 * Converts a backup document between its in-memory form and JSON text, and builds the name of a
 * backup file. Decoding runs from text through UTF-8 bytes to a parsed value, and fromJson then
 * checks the header, the ownership pair and the outer shape of the sections. The rows themselves
 * stay raw JSON objects here. The data section can also be encoded alone and compactly, which is
 * the form used for comparing two states of a workspace.
 */
#include "features/backup/domain/backup_document.h"

#include "core/json/json_nesting.h"

#include <string_view>

namespace korvik::backup {

namespace {

const QString kNotJson = QStringLiteral("Backup fajl nije ispravan JSON.");

// The tail starts with the closing quotation mark, which is not Latin-1, so it is read as UTF-8.
QString sectionText(const std::string &key, const char *tail)
{
    return QStringLiteral("Backup sekcija „") + json::fromUtf8(key) + QString::fromUtf8(tail);
}

// Absent and null are the same for the optional header members.
const Json *presentMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

} // namespace

QString BackupFormatException::kind() const
{
    return QStringLiteral("BackupFormatException");
}

// These are the names under which readWorkspaceDocument stores its sections. The list is built on
// first use and lives until the program ends, so the reference may be kept.
const QStringList &backupSectionKeys()
{
    static const QStringList keys{
        QStringLiteral("sefSyncLedgers"), QStringLiteral("incomingInvoices"), QStringLiteral("advanceAllocations"),
        QStringLiteral("catalogItems"),   QStringLiteral("companies"),        QStringLiteral("clients"),
        QStringLiteral("bankAccounts"),   QStringLiteral("invoices"),         QStringLiteral("invoiceItems"),
        QStringLiteral("kpoEntries"),     QStringLiteral("payments"),         QStringLiteral("invoiceAuditEntries"),
        QStringLiteral("taxObligations"), QStringLiteral("taxDecisions"),     QStringLiteral("taxReferences"),
        QStringLiteral("taxPeriods"),
    };
    return keys;
}

// Null means the section is absent, which differs from an empty array. The pointer leads into
// data, so it must not be used after that section is removed or data is replaced.
const Json *BackupDocument::section(const QString &key) const
{
    const auto it = data.find(json::toUtf8(key));
    return it == data.end() ? nullptr : &*it;
}

Json BackupDocument::toJson() const
{
    Json out = Json::object();
    out["format"] = json::string(format);
    out["backupVersion"] = backupVersion;
    out["createdAt"] = json::string(createdAt.toUtc().toIsoString());
    out["appVersion"] = json::string(appVersion);
    out["databaseSchemaVersion"] = databaseSchemaVersion;
    // Unset optional members are left out rather than written as null; fromJson reads both forms
    // the same way.
    if (deviceId)
        out["deviceId"] = json::string(*deviceId);
    if (workspaceOwnerUserId)
        out["workspaceOwnerUserId"] = json::string(*workspaceOwnerUserId);
    if (workspaceAuthority)
        out["workspaceAuthority"] = json::string(*workspaceAuthority);
    out["data"] = data;
    return out;
}

QString BackupDocument::encode() const
{
    return QString::fromUtf8(encodeUtf8());
}

QByteArray BackupDocument::encodeUtf8() const
{
    return json::toIndented(toJson());
}

// The header is left out on purpose of comparison: two reads of the same rows with different
// createdAt values still give the same text, so a difference points to the data.
QByteArray BackupDocument::compactDataJson() const
{
    return json::toCompact(data);
}

BackupDocument BackupDocument::decode(const QString &text)
{
    return decodeUtf8(text.toUtf8());
}

BackupDocument BackupDocument::decodeUtf8(const QByteArray &utf8)
{
    // nlohmann skips a byte-order mark without a word; the file's bytes never carry one, so a
    // file that does was not written by a backup writer.
    if (utf8.startsWith("\xEF\xBB\xBF"))
        throw BackupFormatException(kNotJson);
    // A repeated key would leave it open which of its values counts, so it is refused along with
    // nesting deeper than the limit. The view refers to the caller's bytes without copying them.
    json::LimitedParse<Json> parsed =
        json::parseLimited<Json>(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                                 json::kMaxNesting, json::DuplicateKeys::refuse);
    if (parsed.failure != json::ParseFailure::none)
        throw BackupFormatException(kNotJson);
    return fromJson(parsed.value);
}

BackupDocument BackupDocument::fromJson(const Json &json)
{
    if (!json.is_object())
        throw BackupFormatException(QStringLiteral("Backup mora biti JSON objekat."));

    const auto member = [&json](const char *key) -> const Json * {
        const auto it = json.find(key);
        return it == json.end() ? nullptr : &*it;
    };
    const Json *format = member("format");
    const Json *backupVersion = member("backupVersion");
    const Json *createdAt = member("createdAt");
    const Json *appVersion = member("appVersion");
    const Json *schemaVersion = member("databaseSchemaVersion");
    const Json *data = member("data");
    // A null pointer ends the chain before it is dereferenced, and the unchecked reads of these
    // members below depend on this test having passed. Only types are tested: an unfamiliar format
    // name or version number gets through here.
    const bool headerSound = format && format->is_string() && backupVersion && json::toInt64(*backupVersion) &&
                             createdAt && createdAt->is_string() && appVersion && appVersion->is_string() &&
                             schemaVersion && json::toInt64(*schemaVersion) && data && data->is_object();
    if (!headerSound)
        throw BackupFormatException(QStringLiteral("Backup zaglavlje je nepotpuno ili neispravno."));

    BackupDocument out;
    out.format = *json::toQString(*format);
    out.backupVersion = *json::toInt64(*backupVersion);
    // A createdAt that is a string but no valid date gets its own message instead of the parser's
    // error.
    try {
        out.createdAt = DateTime::parseIso(*json::toQString(*createdAt));
    } catch (const Error &) {
        throw BackupFormatException(QStringLiteral("Datum kreiranja backup-a nije ispravan."));
    }
    out.appVersion = *json::toQString(*appVersion);
    out.databaseSchemaVersion = *json::toInt64(*schemaVersion);

    const Json *owner = presentMember(json, "workspaceOwnerUserId");
    const Json *authority = presentMember(json, "workspaceAuthority");
    // The last part is an exclusive or on the two pointers: an owner without an authority, or the
    // reverse, is refused. An owner of "u1" with a null authority throws, while leaving out both
    // gives an ownerless document.
    if ((owner && !owner->is_string()) || (authority && !authority->is_string()) || (!owner != !authority))
        throw BackupFormatException(QStringLiteral("Vlasništvo backup-a nije ispravno."));
    if (owner) {
        out.workspaceOwnerUserId = json::toQString(*owner);
        out.workspaceAuthority = json::toQString(*authority);
    }
    if (const Json *device = presentMember(json, "deviceId")) {
        if (!device->is_string())
            throw BackupFormatException(QStringLiteral("Identifikator uređaja nije ispravan."));
        out.deviceId = json::toQString(*device);
    }

    // Only the shape is checked, and section names are not compared with backupSectionKeys, so a
    // missing or unknown section raises no error here. For clients, [] passes, while {} and [1]
    // are refused with the section's name in the message.
    for (auto it = data->begin(); it != data->end(); ++it) {
        if (!it->is_array())
            throw BackupFormatException(sectionText(it.key(), "“ mora biti lista."));
        for (const Json &row : *it) {
            if (!row.is_object())
                throw BackupFormatException(sectionText(it.key(), "“ sadrži neispravan zapis."));
        }
    }
    out.data = *data;
    return out;
}

// Uses the date and time fields of the argument as they stand, without converting the zone. Month,
// day, hour and minute are padded to two digits, so 5 March 2024 at 7:08 ends in
// 2024-03-05_0708.json. Seconds are not part of it, so two calls within the same minute give the
// same name.
QString backupFileName(const DateTime &at)
{
    const QDate date = at.date();
    const QTime time = at.time();
    return QStringLiteral("korvik_backup_%1-%2-%3_%4%5.json")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace korvik::backup
