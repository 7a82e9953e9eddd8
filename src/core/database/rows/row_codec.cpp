/*
 * Supplies the conversions for the four column kinds (integer, text, bool, date-time) that the
 * templates of row_codec.h call for each field. Overload resolution on the field's type picks the
 * function, so a new kind needs an overload in every family: JSON out and in, SQL out and in, text
 * and hash. JSON reading is strict and throws errors naming the type and key. SQL reading works by
 * column position and falls back to the column name only to report a NULL.
 */
#include "core/database/rows/row_codec.h"

#include "core/errors/errors.h"

#include <QHashFunctions>

namespace korvik::database::rowcodec {

namespace {

// For type Payment and key amountMinor this gives: Neispravan zapis Payment: polje "amountMinor".
// Callers append the rest of the sentence, so their texts begin with a space.
QString where(JsonPlace place)
{
    return QStringLiteral("Neispravan zapis %1: polje \"%2\"")
        .arg(QString::fromLatin1(place.typeName), QString::fromLatin1(place.key));
}

} // namespace

MemberIndex::MemberIndex(const json::Json &object)
{
    m_members.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Stores a view of the key and a pointer to the value, not copies, so the JSON object must
        // outlive the index and stay unmodified meanwhile.
        m_members.emplace(std::string_view(it.key()), &*it);
    }
}

const json::Json *MemberIndex::find(const char *key) const
{
    const auto it = m_members.find(std::string_view(key));
    return it == m_members.end() ? nullptr : it->second;
}

json::Json jsonOf(qint64 value, ValueSerializer)
{
    return json::Json(value);
}

json::Json jsonOf(const QString &value, ValueSerializer)
{
    return json::string(value);
}

json::Json jsonOf(bool value, ValueSerializer)
{
    return json::Json(value);
}

// Date-times alone have two JSON forms, which is why the other overloads ignore the serializer.
json::Json jsonOf(const DateTime &value, ValueSerializer serializer)
{
    return value.toJson(serializer.dateTimesAsText ? DateTime::JsonForm::IsoText : DateTime::JsonForm::Milliseconds);
}

void readJson(const json::Json &member, JsonPlace place, qint64 &out)
{
    // toInt64 takes integer tokens only, so 1.0 and "1" are refused as the form demands.
    const std::optional<qint64> value = json::toInt64(member);
    if (!value) {
        throw TypeError(where(place) + QStringLiteral(" mora biti ceo broj."));
    }
    // Assigned only after the check, so a refused member leaves the target untouched.
    out = *value;
}

void readJson(const json::Json &member, JsonPlace place, QString &out)
{
    std::optional<QString> value = json::toQString(member);
    if (!value) {
        throw TypeError(where(place) + QStringLiteral(" mora biti tekst."));
    }
    out = std::move(*value);
}

void readJson(const json::Json &member, JsonPlace place, bool &out)
{
    // Accepts JSON true and false only; 0 and 1, the numbers SQL columns hold for a bool, are
    // refused.
    if (!member.is_boolean()) {
        throw TypeError(where(place) + QStringLiteral(" mora biti true ili false."));
    }
    out = member.get<bool>();
}

void readJson(const json::Json &member, JsonPlace place, DateTime &out)
{
    // Rethrown so that the message names the type and key; whichever Error came from DateTime,
    // callers see a FormatError with its text at the end.
    try {
        out = DateTime::fromJson(member);
    } catch (const Error &error) {
        throw FormatError(where(place) + QStringLiteral(" nije ispravan datum i vreme: ") + error.message());
    }
}

void throwMissing(JsonPlace place)
{
    throw TypeError(where(place) + QStringLiteral(" nedostaje ili je null."));
}

void throwNotAnObject(const char *typeName)
{
    throw TypeError(QStringLiteral("Neispravan zapis %1: očekuje se JSON objekat.").arg(QString::fromLatin1(typeName)));
}

SqlValue sqlOf(qint64 value)
{
    return sqlInteger(value);
}

SqlValue sqlOf(const QString &value)
{
    return sqlText(value);
}

SqlValue sqlOf(bool value)
{
    return sqlBool(value);
}

SqlValue sqlOf(const DateTime &value)
{
    // Whole seconds, rounded down also before 1970, as every date-time column stores them.
    return sqlInteger(value.secondsSinceEpoch());
}

void readColumnAt(const SqlRow &row, int position, const QString &prefix, const char *column, qint64 &out)
{
    // The position spares a lookup by name for every row; prefix and column serve only the NULL
    // case below.
    if (const auto value = readInteger(row.valueAt(position)))
        out = *value;
    else
        out = row.requireInteger(prefix, QString::fromLatin1(column)); // raises the null error
}

void readColumnAt(const SqlRow &row, int position, const QString &prefix, const char *column, QString &out)
{
    // Not const, so that the string can be moved out instead of copied.
    if (auto value = readText(row.valueAt(position)))
        out = std::move(*value);
    else
        out = row.requireText(prefix, QString::fromLatin1(column));
}

void readColumnAt(const SqlRow &row, int position, const QString &prefix, const char *column, bool &out)
{
    // Any non-zero integer counts as true, so a stored 2 reads as true and would be written back
    // from a bool.
    if (const auto value = readInteger(row.valueAt(position)))
        out = *value != 0;
    else
        out = row.requireBool(prefix, QString::fromLatin1(column));
}

void readColumnAt(const SqlRow &row, int position, const QString &prefix, const char *column, DateTime &out)
{
    if (const auto value = readInteger(row.valueAt(position)))
        out = DateTime::fromSecondsSinceEpoch(*value);
    else
        out = DateTime::fromSecondsSinceEpoch(row.requireInteger(prefix, QString::fromLatin1(column)));
}

// NULL is a valid value for the optional overloads, so they need no name for an error, and a
// column missing from the result (position -1) quietly becomes an empty optional.
void readColumnAt(const SqlRow &row, int position, const QString &, const char *, std::optional<qint64> &out)
{
    out = readInteger(row.valueAt(position));
}

void readColumnAt(const SqlRow &row, int position, const QString &, const char *, std::optional<QString> &out)
{
    out = readText(row.valueAt(position));
}

void readColumnAt(const SqlRow &row, int position, const QString &, const char *, std::optional<bool> &out)
{
    const auto value = readInteger(row.valueAt(position));
    // A stored 0 must become a present false, distinct from the empty optional that stands for
    // NULL.
    out = value ? std::optional<bool>(*value != 0) : std::nullopt;
}

void readColumnAt(const SqlRow &row, int position, const QString &, const char *, std::optional<DateTime> &out)
{
    const auto seconds = readInteger(row.valueAt(position));
    out = seconds ? std::optional<DateTime>(DateTime::fromSecondsSinceEpoch(*seconds)) : std::nullopt;
}

QString textOf(qint64 value)
{
    return QString::number(value);
}

// Returned without quotes or escaping, so a note holding the word null prints just like a null
// note; the text form cannot be parsed back.
QString textOf(const QString &value)
{
    return value;
}

QString textOf(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString textOf(const DateTime &value)
{
    return value.toString();
}

// Each overload returns the seed for the next field, which makes the row hash depend on field
// order as well as on the values.
std::size_t hashOf(qint64 value, std::size_t seed)
{
    return QtPrivate::QHashCombine{}(seed, value);
}

std::size_t hashOf(const QString &value, std::size_t seed)
{
    return QtPrivate::QHashCombine{}(seed, value);
}

std::size_t hashOf(bool value, std::size_t seed)
{
    return QtPrivate::QHashCombine{}(seed, value);
}

std::size_t hashOf(const DateTime &value, std::size_t seed)
{
    // Mixes the date-time's hash into the seed by hand; unsigned arithmetic wraps, so overflow is
    // harmless. With seed 4 the shifts add 256 and 1, so equal dates reached with different seeds
    // are mixed differently.
    return seed ^ (qHash(value) + 0x9e3779b9u + (seed << 6) + (seed >> 2));
}

} // namespace korvik::database::rowcodec
