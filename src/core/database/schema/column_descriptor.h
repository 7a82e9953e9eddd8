#pragma once

#include <QString>

#include <optional>

namespace korvik::database::schema {

// The four column kinds of the schema (no real and no blob columns).
enum class ColumnKind { Text, Integer, Boolean, DateTime };

// One column of a table declaration. Build with the helpers below:
//     integer(u"id"_s).autoIncrementKey(), text(u"currency"_s).withDefault(u"RSD"_s),
//     boolean(u"is_default"_s, false), dateTime(u"created_at"_s).defaultNow()
struct ColumnDescriptor
{
    QString name; // SQL name, snake_case
    ColumnKind kind = ColumnKind::Text;
    bool nullable = false;
    // The default exactly as the CREATE statement writes it: a literal ("'RSD'", "0") or a
    // parenthesised expression (the "now" default).
    std::optional<QString> defaultSql;
    QString check;      // CHECK expression, written " CHECK(" + check + ")"
    QString constraint; // fixed text appended unchanged ("PRIMARY KEY AUTOINCREMENT", "UNIQUE", the boolean CHECK)
    QString customDefinition; // replaces every standard clause after the type

    // Lower camel case of the SQL name: invoice_separator1 -> invoiceSeparator1.
    QString fieldName() const;
    QString sqlType() const;
    bool isAutoIncrementKey() const;
    // NOT NULL, no default and not the auto-increment key. A custom definition counts as
    // NOT NULL when it says so.
    bool requiredOnInsert() const;
    bool isNotNull() const;
    bool hasDefault() const { return defaultSql.has_value(); }
    // The column definition of a CREATE TABLE or ADD COLUMN statement.
    QString definition() const;

    ColumnDescriptor nullableColumn() const;
    ColumnDescriptor withDefault(const QString &text) const; // a text literal, quotes doubled
    ColumnDescriptor withDefault(qint64 value) const;
    ColumnDescriptor defaultNow() const;
    ColumnDescriptor withCheck(const QString &expression) const;
    ColumnDescriptor withConstraint(const QString &text) const;
    ColumnDescriptor withCustomDefinition(const QString &text) const;
    ColumnDescriptor autoIncrementKey() const;
    ColumnDescriptor unique() const;
};

ColumnDescriptor text(const QString &name);
ColumnDescriptor integer(const QString &name);
ColumnDescriptor dateTime(const QString &name);
// Booleans are always NOT NULL with a default and their CHECK ("name" IN (0, 1)).
ColumnDescriptor boolean(const QString &name, bool defaultValue);

// The "now" default: the current Unix time in whole seconds, evaluated by SQLite.
QString nowDefaultSql();
QString sqlTextLiteral(const QString &text);
QString quoteIdentifier(const QString &name);
// snake_case -> lowerCamelCase, the rule of field names.
QString fieldNameOf(const QString &sqlName);

} // namespace korvik::database::schema
