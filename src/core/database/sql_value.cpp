/*
 * Converts C++ values to SQL values and back, and implements the result row with its lookups by
 * key. A typed read finds the value, passes it through readInteger or readText and then shapes it
 * into a bool or date-time where needed. The require functions add a throw when that gives
 * nothing. A missing key reads as NULL all the way through, so a misspelt column looks like a null
 * one. The overloads with a prefix only join the key and call the plain ones.
 */
#include "core/database/sql_value.h"

#include "core/database/database_errors.h"

#include <cmath>

namespace korvik::database {

SqlValue sqlText(const QString &text)
{
    return SqlValue{text};
}
SqlValue sqlInteger(qint64 value)
{
    return SqlValue{value};
}
SqlValue sqlBool(bool value)
{
    return SqlValue{qint64(value ? 1 : 0)};
}

SqlValue sqlDateTime(const QDateTime &value)
{
    // An invalid date-time has no meaningful epoch value, so it is stored as NULL.
    if (!value.isValid())
        return SqlValue{};
    const qint64 ms = value.toMSecsSinceEpoch();
    // Floor division: 1969-12-31 23:59:59.500 is second -1, not 0.
    qint64 seconds = ms / 1000;
    // C++ division rounds toward zero, so a negative remainder means the quotient is one too high.
    // -1500 ms gives -1 with remainder -500 and becomes -2; -2000 ms leaves no remainder and stays
    // -2.
    if (ms % 1000 < 0)
        --seconds;
    return SqlValue{seconds};
}

SqlValue sqlText(const std::optional<QString> &text)
{
    // Only an absent optional becomes NULL; an empty string remains a text value.
    return text ? sqlText(*text) : SqlValue{};
}
SqlValue sqlInteger(const std::optional<qint64> &value)
{
    return value ? sqlInteger(*value) : SqlValue{};
}
SqlValue sqlBool(const std::optional<bool> &value)
{
    return value ? sqlBool(*value) : SqlValue{};
}
SqlValue sqlDateTime(const std::optional<QDateTime> &value)
{
    return value ? sqlDateTime(*value) : SqlValue{};
}

QString sqlValueText(const SqlValue &value)
{
    struct Visitor
    {
        QString operator()(std::monostate) const { return QStringLiteral("null"); }
        QString operator()(qint64 v) const { return QString::number(v); }
        // 17 significant digits are enough to tell any two doubles apart, at the price of output
        // such as 0.10000000000000001 for 0.1.
        QString operator()(double v) const { return QString::number(v, 'g', 17); }
        QString operator()(const QString &v) const { return v; }
        // Blobs are shown as hex, so the bytes 01 and FF print as "01ff".
        QString operator()(const QByteArray &v) const { return QString::fromLatin1(v.toHex()); }
    };
    return std::visit(Visitor{}, value);
}

QString prefixedKey(const QString &prefix, const QString &column)
{
    return prefix.isEmpty() ? column : prefix + QLatin1Char('.') + column;
}

namespace {

std::shared_ptr<const SqlRow::Header> emptyHeader()
{
    static const auto header = SqlRow::makeHeader({});
    return header;
}

// Marked noreturn because callers dereference their optional right after the check.
[[noreturn]] void throwNull(const QString &key)
{
    throw NullValueError(QStringLiteral("Null value in the non-null column %1").arg(key));
}

const SqlValue &nullValue()
{
    // valueAt returns a reference, so the NULL it gives for a missing column must outlive the
    // call.
    static const SqlValue null;
    return null;
}

} // namespace

std::optional<qint64> readInteger(const SqlValue &value)
{
    if (const auto *i = std::get_if<qint64>(&value))
        return *i;
    // Truncates toward zero: 2.7 gives 2 and -2.7 gives -2.
    if (const auto *d = std::get_if<double>(&value))
        return qint64(std::trunc(*d));
    if (const auto *s = std::get_if<QString>(&value)) {
        bool ok = false;
        // Surrounding blanks are accepted, but the rest must be a whole number: " 42 " reads as
        // 42, while "4.5" throws FormatError and is not truncated as a real would be.
        const qint64 parsed = s->trimmed().toLongLong(&ok);
        if (!ok)
            throw FormatError(TechnicalText(QStringLiteral("Stored text \"%1\" is not an integer").arg(*s)));
        return parsed;
    }
    if (const auto *b = std::get_if<QByteArray>(&value)) {
        bool ok = false;
        const qint64 parsed = b->trimmed().toLongLong(&ok);
        if (!ok)
            throw FormatError(TechnicalText(QStringLiteral("Stored blob is not an integer")));
        return parsed;
    }
    // Only NULL gets this far.
    return std::nullopt;
}

std::optional<QString> readText(const SqlValue &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    // Must come before the fallback below, which would turn NULL into the word "null".
    if (isNull(value))
        return std::nullopt;
    // A blob is decoded as UTF-8 here, unlike in sqlValueText, which would give its hex form.
    if (const auto *b = std::get_if<QByteArray>(&value))
        return QString::fromUtf8(*b);
    return sqlValueText(value);
}

std::shared_ptr<const SqlRow::Header> SqlRow::makeHeader(const QStringList &keys)
{
    auto header = std::make_shared<Header>();
    header->keys = keys;
    header->index.reserve(keys.size());
    // With duplicate keys the last position wins: for id, name, id a lookup of id reads index 2.
    // The first one is then reachable only by position.
    for (int i = 0; i < keys.size(); ++i)
        header->index.insert(keys.at(i), i);
    return header;
}

SqlRow::SqlRow() : m_header(emptyHeader()) {}

SqlRow::SqlRow(const QStringList &keys, QList<SqlValue> values) : SqlRow(makeHeader(keys), std::move(values)) {}

SqlRow::SqlRow(std::shared_ptr<const Header> header, QList<SqlValue> values)
    : m_header(std::move(header)), m_values(std::move(values))
{
    // Lookups use an index from the header to read m_values without a further range check, so both
    // lists must have the same length.
    if (m_values.size() != m_header->keys.size())
        throw ArgumentError(QStringLiteral("values"),
                            TechnicalText(QStringLiteral("A row needs one value per column")));
}

const QStringList &SqlRow::keys() const
{
    return m_header->keys;
}

bool SqlRow::contains(const QString &key) const
{
    return m_header->index.contains(key);
}

int SqlRow::indexOf(const QString &key) const
{
    return m_header->index.value(key, -1);
}

const SqlValue &SqlRow::valueAt(int index) const
{
    // Any negative index reads as NULL, so a result of indexOf can be passed in unchecked. Other
    // indexes must be below size().
    return index < 0 ? nullValue() : m_values.at(index);
}

SqlValue SqlRow::value(const QString &key) const
{
    const auto it = m_header->index.constFind(key);
    return it == m_header->index.constEnd() ? SqlValue{} : m_values.at(*it);
}

SqlValue SqlRow::value(const QString &prefix, const QString &column) const
{
    return value(prefixedKey(prefix, column));
}

std::optional<qint64> SqlRow::integer(const QString &key) const
{
    return readInteger(value(key));
}
std::optional<QString> SqlRow::text(const QString &key) const
{
    return readText(value(key));
}

std::optional<bool> SqlRow::boolean(const QString &key) const
{
    const auto v = readInteger(value(key));
    if (!v)
        return std::nullopt;
    // The value has been through readInteger, so 2 and the text "1" are true, while a real 0.4 is
    // truncated to 0 and reads as false.
    return *v != 0;
}

std::optional<QDateTime> SqlRow::dateTime(const QString &key) const
{
    const auto v = readInteger(value(key));
    if (!v)
        return std::nullopt;
    // The instant survives but not its original time zone or milliseconds: a UTC time ending in
    // .750 comes back as local time on the whole second.
    return QDateTime::fromSecsSinceEpoch(*v);
}

std::optional<qint64> SqlRow::integer(const QString &p, const QString &c) const
{
    return integer(prefixedKey(p, c));
}
std::optional<QString> SqlRow::text(const QString &p, const QString &c) const
{
    return text(prefixedKey(p, c));
}
std::optional<bool> SqlRow::boolean(const QString &p, const QString &c) const
{
    return boolean(prefixedKey(p, c));
}
std::optional<QDateTime> SqlRow::dateTime(const QString &p, const QString &c) const
{
    return dateTime(prefixedKey(p, c));
}

qint64 SqlRow::requireInteger(const QString &key) const
{
    const auto v = integer(key);
    if (!v)
        throwNull(key);
    return *v;
}

QString SqlRow::requireText(const QString &key) const
{
    auto v = text(key);
    if (!v)
        throwNull(key);
    return *v;
}

bool SqlRow::requireBool(const QString &key) const
{
    const auto v = boolean(key);
    if (!v)
        throwNull(key);
    return *v;
}

QDateTime SqlRow::requireDateTime(const QString &key) const
{
    auto v = dateTime(key);
    if (!v)
        throwNull(key);
    return *v;
}

qint64 SqlRow::requireInteger(const QString &p, const QString &c) const
{
    return requireInteger(prefixedKey(p, c));
}
QString SqlRow::requireText(const QString &p, const QString &c) const
{
    return requireText(prefixedKey(p, c));
}
bool SqlRow::requireBool(const QString &p, const QString &c) const
{
    return requireBool(prefixedKey(p, c));
}
QDateTime SqlRow::requireDateTime(const QString &p, const QString &c) const
{
    return requireDateTime(prefixedKey(p, c));
}

bool SqlRow::operator==(const SqlRow &other) const
{
    // Rows from different results can be equal, since key lists are compared and not header
    // pointers. Key order and value types count: an integer 1 differs from a real 1.0.
    return keys() == other.keys() && m_values == other.m_values;
}

} // namespace korvik::database
