#pragma once

// The one implementation of the conventions that all row types and companions follow: JSON
// form and strict reader, column maps for the SQL layer, reading a result row, text forms and
// hashing. Each table's source lists its fields once (name, SQL column, row member, companion
// member) and forwards to these templates, so the seventeen tables cannot drift apart.
// Included only by the tables' own sources.

#include "core/database/rows/row_support.h"
#include "core/database/sql_value.h"
#include "core/json/json.h"
#include "core/time/date_time.h"

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace korvik::database::rowcodec {

template <class T> struct IsOptional : std::false_type
{
};
template <class T> struct IsOptional<std::optional<T>> : std::true_type
{
};

template <class Row, class Companion, class T> struct Field
{
    const char *name;   // field name, also the JSON key
    const char *column; // SQL column name
    T Row::*row;
    Value<T> Companion::*companion;
};

template <class Row, class Companion, class T>
constexpr Field<Row, Companion, T> field(const char *name, const char *column, T Row::*row,
                                         Value<T> Companion::*companion)
{
    return Field<Row, Companion, T>{name, column, row, companion};
}

// Where a JSON member is read, for the error text.
struct JsonPlace
{
    const char *typeName;
    const char *key;
};

// Per-kind conversions (row_codec.cpp). The four column kinds are qint64, QString, bool and
// DateTime; a nullable column is a std::optional of one of them.
json::Json jsonOf(qint64 value, ValueSerializer serializer);
json::Json jsonOf(const QString &value, ValueSerializer serializer);
json::Json jsonOf(bool value, ValueSerializer serializer);
json::Json jsonOf(const DateTime &value, ValueSerializer serializer);

void readJson(const json::Json &member, JsonPlace place, qint64 &out);
void readJson(const json::Json &member, JsonPlace place, QString &out);
void readJson(const json::Json &member, JsonPlace place, bool &out);
void readJson(const json::Json &member, JsonPlace place, DateTime &out);
[[noreturn]] void throwMissing(JsonPlace place);
[[noreturn]] void throwNotAnObject(const char *typeName);

SqlValue sqlOf(qint64 value);
SqlValue sqlOf(const QString &value);
SqlValue sqlOf(bool value);
SqlValue sqlOf(const DateTime &value);

// Reads one column of a result row at its position (SqlRow::indexOf; -1 when the column is
// missing, which reads as NULL); a NULL in a non-null field raises the NullValueError of
// SqlRow's reads by name.
void readColumnAt(const SqlRow &row, int position, const QString &prefix, const char *column, qint64 &out);
void readColumnAt(const SqlRow &row, int position, const QString &prefix, const char *column, QString &out);
void readColumnAt(const SqlRow &row, int position, const QString &prefix, const char *column, bool &out);
void readColumnAt(const SqlRow &row, int position, const QString &prefix, const char *column, DateTime &out);
void readColumnAt(const SqlRow &row, int position, const QString &prefix, const char *column,
                  std::optional<qint64> &out);
void readColumnAt(const SqlRow &row, int position, const QString &prefix, const char *column,
                  std::optional<QString> &out);
void readColumnAt(const SqlRow &row, int position, const QString &prefix, const char *column, std::optional<bool> &out);
void readColumnAt(const SqlRow &row, int position, const QString &prefix, const char *column,
                  std::optional<DateTime> &out);

QString textOf(qint64 value);
QString textOf(const QString &value);
QString textOf(bool value);
QString textOf(const DateTime &value);

std::size_t hashOf(qint64 value, std::size_t seed);
std::size_t hashOf(const QString &value, std::size_t seed);
std::size_t hashOf(bool value, std::size_t seed);
std::size_t hashOf(const DateTime &value, std::size_t seed);

template <class T> json::Json encode(const T &value, ValueSerializer serializer)
{
    if constexpr (IsOptional<T>::value) {
        return value ? jsonOf(*value, serializer) : json::Json(nullptr);
    } else {
        return jsonOf(value, serializer);
    }
}

// The members of a JSON object by key, looked up once per field instead of searched.
class MemberIndex
{
public:
    explicit MemberIndex(const json::Json &object);
    const json::Json *find(const char *key) const;

private:
    std::unordered_map<std::string_view, const json::Json *> m_members;
};

template <class T> void decodeMember(const MemberIndex &members, JsonPlace place, T &out)
{
    const json::Json *member = members.find(place.key);
    const bool missing = member == nullptr || member->is_null();
    if constexpr (IsOptional<T>::value) {
        if (missing) {
            out.reset();
            return;
        }
        typename T::value_type value{};
        readJson(*member, place, value);
        out = std::move(value);
    } else {
        if (missing) {
            throwMissing(place);
        }
        readJson(*member, place, out);
    }
}

template <class T> QString optionalText(const T &value)
{
    if constexpr (IsOptional<T>::value) {
        return value ? textOf(*value) : QStringLiteral("null");
    } else {
        return textOf(value);
    }
}

template <class T> std::size_t hashField(const T &value, std::size_t seed)
{
    if constexpr (IsOptional<T>::value) {
        return value ? hashOf(*value, seed ^ 0x51ed27u) : hashOf(qint64(0x7fbb), seed);
    } else {
        return hashOf(value, seed);
    }
}

template <class Row, class Fields> json::Json toJson(const Row &row, const Fields &fields, ValueSerializer serializer)
{
    json::Json out = json::Json::object();
    // The ordered object is a vector of members; appending to it directly skips the search
    // for an existing key that operator[] makes (a row's keys are distinct), which would cost
    // a backup of many invoice rows a quadratic number of key comparisons.
    auto &members = out.get_ref<json::Json::object_t &>();
    members.reserve(std::tuple_size_v<Fields>);
    std::apply([&](const auto &...f) { (members.emplace_back(f.name, encode(row.*(f.row), serializer)), ...); },
               fields);
    return out;
}

// Reads every field in column order into a fresh row; a failure throws before the caller
// ever sees the row, so no partial row escapes.
template <class Row, class Fields> Row fromJson(const json::Json &json, const Fields &fields, const char *typeName)
{
    if (!json.is_object()) {
        throwNotAnObject(typeName);
    }
    const MemberIndex members(json);
    Row row{};
    std::apply(
        [&](const auto &...f) {
            (decodeMember(members, JsonPlace{typeName, f.name}, row.*(f.row)), ...);
        },
        fields);
    return row;
}

// Where each field of a row type stands in the header of the result read last on this thread.
// The rows of one result share their header, so a result of many rows looks its columns up
// once instead of once per row and field. The header is held, so that its address cannot
// come back as another result's.
struct ColumnPositions
{
    std::shared_ptr<const SqlRow::Header> header;
    QString prefix;
    std::vector<int> positions;
};

template <class Row, class Fields> Row fromSqlRow(const SqlRow &result, const QString &prefix, const Fields &fields)
{
    thread_local ColumnPositions cache;
    if (cache.header != result.header() || cache.prefix != prefix) {
        cache.header = result.header();
        cache.prefix = prefix;
        cache.positions.clear();
        std::apply(
            [&](const auto &...f) {
                (cache.positions.push_back(result.indexOf(prefixedKey(prefix, QString::fromLatin1(f.column)))), ...);
            },
            fields);
    }
    Row row{};
    std::size_t i = 0;
    std::apply(
        [&](const auto &...f) { (readColumnAt(result, cache.positions[i++], prefix, f.column, row.*(f.row)), ...); },
        fields);
    return row;
}

// The row's columns for a write; nullable fields that are null are left out.
template <class Row, class Fields> QList<ColumnValue> rowColumns(const Row &row, const Fields &fields)
{
    QList<ColumnValue> out;
    out.reserve(qsizetype(std::tuple_size_v<Fields>));
    const auto add = [&out](const auto &f, const auto &value) {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (IsOptional<T>::value) {
            if (value) {
                out.append(ColumnValue{QString::fromLatin1(f.column), sqlOf(*value)});
            }
        } else {
            out.append(ColumnValue{QString::fromLatin1(f.column), sqlOf(value)});
        }
    };
    std::apply([&](const auto &...f) { (add(f, row.*(f.row)), ...); }, fields);
    return out;
}

// The present fields of a companion; a present null becomes SQL NULL.
template <class Companion, class Fields>
QList<ColumnValue> companionColumns(const Companion &companion, const Fields &fields)
{
    QList<ColumnValue> out;
    const auto add = [&out](const auto &f, const auto &field) {
        if (!field.isPresent()) {
            return;
        }
        using T = std::remove_cvref_t<decltype(field.value())>;
        if constexpr (IsOptional<T>::value) {
            out.append(ColumnValue{QString::fromLatin1(f.column), field.value() ? sqlOf(*field.value()) : SqlValue{}});
        } else {
            out.append(ColumnValue{QString::fromLatin1(f.column), sqlOf(field.value())});
        }
    };
    std::apply([&](const auto &...f) { (add(f, companion.*(f.companion)), ...); }, fields);
    return out;
}

// Every field present; with nullToAbsent a null nullable field is left absent instead.
template <class Companion, class Row, class Fields>
Companion toCompanion(const Row &row, const Fields &fields, bool nullToAbsent)
{
    Companion companion{};
    const auto set = [&](const auto &f) {
        const auto &value = row.*(f.row);
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (IsOptional<T>::value) {
            if (nullToAbsent && !value) {
                return;
            }
        }
        companion.*(f.companion) = Value<T>(value);
    };
    std::apply([&](const auto &...f) { (set(f), ...); }, fields);
    return companion;
}

template <class Row, class Fields> QString rowText(const char *typeName, const Row &row, const Fields &fields)
{
    QString out = QString::fromLatin1(typeName) + u'(';
    bool first = true;
    const auto add = [&](const auto &f) {
        if (!first) {
            out += QStringLiteral(", ");
        }
        first = false;
        out += QString::fromLatin1(f.name) + QStringLiteral(": ") + optionalText(row.*(f.row));
    };
    std::apply([&](const auto &...f) { (add(f), ...); }, fields);
    return out + u')';
}

// Without the closing parenthesis, so a companion with an extra field can append it.
template <class Companion, class Fields>
QString companionTextOpen(const char *typeName, const Companion &companion, const Fields &fields)
{
    QString out = QString::fromLatin1(typeName) + u'(';
    bool first = true;
    const auto add = [&](const auto &f) {
        if (!first) {
            out += QStringLiteral(", ");
        }
        first = false;
        const auto &field = companion.*(f.companion);
        out += QString::fromLatin1(f.name) + QStringLiteral(": ") +
               (field.isPresent() ? QString(QStringLiteral("Value(") + optionalText(field.value()) + u')')
                                  : QStringLiteral("Value.absent()"));
    };
    std::apply([&](const auto &...f) { (add(f), ...); }, fields);
    return out;
}

template <class Companion, class Fields>
QString companionText(const char *typeName, const Companion &companion, const Fields &fields)
{
    return companionTextOpen(typeName, companion, fields) + u')';
}

template <class Row, class Fields> std::size_t rowHash(const Row &row, const Fields &fields, std::size_t seed)
{
    std::apply([&](const auto &...f) { ((seed = hashField(row.*(f.row), seed)), ...); }, fields);
    return seed;
}

} // namespace korvik::database::rowcodec
