/*
 * Converts a stored PIN record between its JSON text and a struct, and supplies the helpers around
 * it: the check of a typed PIN, a byte comparison and the layout of the installation id. Salt and
 * hash are carried as text here, with no hashing done.
 */
#include "features/account/domain/pin_record.h"

#include "core/errors/errors.h"
#include "core/json/json.h"

namespace korvik::account {

PinRecord PinRecord::parse(const QString &text)
{
    const Json value = json::parse(text);
    if (!value.is_object())
        throw FormatError(TechnicalText(QStringLiteral("PIN record is not an object")));
    const auto textOf = [&value](const char *name) -> std::optional<QString> {
        const auto it = value.find(name);
        return it == value.end() ? std::nullopt : json::toQString(*it);
    };
    PinRecord record;
    const std::optional<QString> salt = textOf("salt");
    const std::optional<QString> hash = textOf("hash");
    if (!salt || !hash)
        throw FormatError(TechnicalText(QStringLiteral("PIN record without salt or hash")));
    record.salt = *salt;
    record.hash = *hash;
    record.device = textOf("device").value_or(QString());
    if (const auto it = value.find("failures"); it != value.end()) {
        const std::optional<qint64> failures = json::toInt64(*it);
        // The range test comes before the conversion to int, so the value always fits: 5 stays 5,
        // while a negative count or a value that is no whole number becomes 0.
        record.failures = failures && *failures > 0 && *failures < 1000 ? int(*failures) : 0;
    }
    // Kept as text and not read as a time here, so toText writes back exactly what was stored.
    record.lockedUntil = textOf("locked_until");
    return record;
}

QString PinRecord::toText() const
{
    Json value = Json::object();
    value["salt"] = json::string(salt);
    value["hash"] = json::string(hash);
    value["device"] = json::string(device);
    value["failures"] = failures;
    if (lockedUntil)
        value["locked_until"] = json::string(*lockedUntil);
    return QString::fromUtf8(json::toCompact(value));
}

std::optional<DateTime> PinRecord::lockEnd() const
{
    if (!lockedUntil)
        return std::nullopt;
    try {
        return DateTime::parseIso(*lockedUntil);
    } catch (const Error &) {
        return std::nullopt;
    }
}

std::optional<QString> validatePin(const std::optional<QString> &pin)
{
    const QString text = pin.value_or(QString());
    // The length decides first and the loop can only turn the result to false: "12a4" fails at
    // "a", and an empty text fails without entering the loop.
    bool digits = text.size() >= 4 && text.size() <= 6;
    for (const QChar c : text)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (digits)
        return std::nullopt;
    return QStringLiteral("PIN mora imati 4 do 6 cifara.");
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    // Unequal lengths start at 1, and since OR never clears a bit, the result stays a mismatch:
    // "ab" against "abc" ends at 1 although the shared bytes agree.
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < shorter; ++i)
        difference |= unsigned(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
    return difference == 0;
}

QString formatInstallationId(QByteArray random16)
{
    // Q_ASSERT does nothing in a release build, so the caller must really pass 16 bytes; the lines
    // below index up to byte 8.
    Q_ASSERT(random16.size() == 16);
    // The upper half of byte 6 becomes 4, the version (0xAB gives 0x4B), and the top two bits of
    // byte 8 become 10, the variant (0xFF gives 0xBF).
    random16[6] = char((static_cast<unsigned char>(random16[6]) & 0x0F) | 0x40);
    random16[8] = char((static_cast<unsigned char>(random16[8]) & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(random16.toHex());
    // 16 bytes give 32 hex digits, cut at 8, 12, 16 and 20; four hyphens make 36 characters.
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-') +
           hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

} // namespace korvik::account
