#pragma once

// The values that travel between row code and the SQL layer.
//
// How a row type maps to the layer (the row and companion types themselves live with the
// tables; this layer only knows columns and values):
//
//     // a companion with kind and name present, everything else absent:
//     QList<ColumnValue> values{{u"kind"_s, u"service"_s}, {u"name"_s, u"Konsultacije"_s}};
//     qint64 id = session.insert(db.catalogItems(), values);          // absent -> SQL default
//
//     // a partial update: a present null writes NULL, an absent column stays as it is
//     session.update(db.catalogItems(), {{u"price_minor"_s, SqlValue{}}},
//                    Filter::eq(u"id"_s, id));
//
//     // reading back: by column name, never by position; joined selects under a prefix
//     for (const SqlRow &row : session.select(SelectQuery::from(u"catalog_items"_s))) {
//         qint64 rowId = row.requireInteger(u"id"_s);
//         std::optional<qint64> price = row.integer(u"price_minor"_s);
//     }
//     // SelectQuery::from(u"invoices"_s).join(u"clients"_s, ...) gives keys
//     // "invoices.id", "clients.name", ...: row.integer(u"invoices"_s, u"id"_s)
//
// Booleans travel as 0/1 integers, date-times as whole Unix seconds (sqlDateTime drops the
// fraction, rounding down); the typed readers of SqlRow apply the read rules of each kind.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace korvik::database {

// std::monostate is SQL NULL.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

struct ColumnValue
{
    QString column; // SQL name of the column
    SqlValue value;
};

inline bool isNull(const SqlValue &value)
{
    return std::holds_alternative<std::monostate>(value);
}

// Conversions for the four column kinds. Date-times are whole seconds since the epoch; a
// fraction of a second is dropped (rounded down, also before 1970).
SqlValue sqlText(const QString &text);
SqlValue sqlInteger(qint64 value);
SqlValue sqlBool(bool value);
SqlValue sqlDateTime(const QDateTime &value);
SqlValue sqlText(const std::optional<QString> &text);
SqlValue sqlInteger(const std::optional<qint64> &value);
SqlValue sqlBool(const std::optional<bool> &value);
SqlValue sqlDateTime(const std::optional<QDateTime> &value);

// The text form of a value as error messages and text forms print it ("null" for NULL).
QString sqlValueText(const SqlValue &value);

// One result row: the column keys in result order with their values. Rows of one result
// share their header, so a lookup by key is a hash lookup.
class SqlRow
{
public:
    SqlRow();
    SqlRow(const QStringList &keys, QList<SqlValue> values);

    struct Header
    {
        QStringList keys;
        QHash<QString, int> index;
    };
    SqlRow(std::shared_ptr<const Header> header, QList<SqlValue> values);
    static std::shared_ptr<const Header> makeHeader(const QStringList &keys);

    const QStringList &keys() const;
    const QList<SqlValue> &values() const { return m_values; }
    // The header this row shares with the other rows of its result.
    const std::shared_ptr<const Header> &header() const { return m_header; }
    // The position of a key among the columns, -1 when the row has none; valueAt reads a
    // position (NULL for -1). For readers that look up the same keys in every row of a result.
    int indexOf(const QString &key) const;
    const SqlValue &valueAt(int index) const;
    qsizetype size() const { return m_values.size(); }
    bool contains(const QString &key) const;

    // A missing key reads as NULL.
    SqlValue value(const QString &key) const;
    // The value of a column read under a table prefix ("invoices.id"); an empty prefix
    // reads the bare column name.
    SqlValue value(const QString &prefix, const QString &column) const;

    // Typed reads: std::nullopt for NULL or a missing key. Integers: an integer as is, a
    // real truncated toward zero, a text parsed as an integer. Booleans: 0 is false, any
    // other value true. Date-times: whole seconds read back as a local date-time.
    std::optional<qint64> integer(const QString &key) const;
    std::optional<QString> text(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    std::optional<QDateTime> dateTime(const QString &key) const;
    std::optional<qint64> integer(const QString &prefix, const QString &column) const;
    std::optional<QString> text(const QString &prefix, const QString &column) const;
    std::optional<bool> boolean(const QString &prefix, const QString &column) const;
    std::optional<QDateTime> dateTime(const QString &prefix, const QString &column) const;

    // The same for NOT NULL columns: a NULL or missing key raises NullValueError.
    qint64 requireInteger(const QString &key) const;
    QString requireText(const QString &key) const;
    bool requireBool(const QString &key) const;
    QDateTime requireDateTime(const QString &key) const;
    qint64 requireInteger(const QString &prefix, const QString &column) const;
    QString requireText(const QString &prefix, const QString &column) const;
    bool requireBool(const QString &prefix, const QString &column) const;
    QDateTime requireDateTime(const QString &prefix, const QString &column) const;

    bool operator==(const SqlRow &other) const;

private:
    std::shared_ptr<const Header> m_header;
    QList<SqlValue> m_values;
};

// The typed read rules of SqlRow for one value; NULL gives none.
std::optional<qint64> readInteger(const SqlValue &value);
std::optional<QString> readText(const SqlValue &value);

// Key of a column read under a table prefix.
QString prefixedKey(const QString &prefix, const QString &column);

} // namespace korvik::database
