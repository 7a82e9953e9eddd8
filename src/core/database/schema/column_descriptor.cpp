/*
 * Describes table columns as plain values and renders them as SQL text. A helper such as text or
 * integer makes a descriptor from a name and a kind, each chained call returns a changed copy, and
 * definition joins the parts into one column clause. The insert rules are read from the same
 * fields, so they follow the SQL that is written.
 */
#include "core/database/schema/column_descriptor.h"

namespace korvik::database::schema {

namespace {
// Written by autoIncrementKey and searched for by isAutoIncrementKey, so both must share this
// exact text.
const QString kAutoIncrementKey = QStringLiteral("PRIMARY KEY AUTOINCREMENT");
}

QString nowDefaultSql()
{
    // SQLite accepts an expression as a default only inside parentheses; strftime returns text,
    // hence the cast.
    return QStringLiteral("(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))");
}

QString sqlTextLiteral(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString quoteIdentifier(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString fieldNameOf(const QString &sqlName)
{
    QString field;
    field.reserve(sqlName.size());
    bool upper = false;
    // An underscore is dropped and raises the next character: created_at gives createdAt. A digit
    // has no upper case and stays as it is, a run of underscores acts as one, and a trailing one
    // just disappears.
    for (const QChar c : sqlName) {
        if (c == QLatin1Char('_')) {
            upper = true;
            continue;
        }
        field.append(upper ? c.toUpper() : c);
        upper = false;
    }
    return field;
}

QString ColumnDescriptor::fieldName() const
{
    return fieldNameOf(name);
}

QString ColumnDescriptor::sqlType() const
{
    return kind == ColumnKind::Text ? QStringLiteral("TEXT") : QStringLiteral("INTEGER");
}

bool ColumnDescriptor::isAutoIncrementKey() const
{
    return constraint.contains(kAutoIncrementKey);
}

bool ColumnDescriptor::isNotNull() const
{
    // definition ignores nullable once a custom text is set, so the answer has to come from that
    // text.
    if (!customDefinition.isEmpty())
        return customDefinition.contains(QStringLiteral("NOT NULL"));
    return !nullable;
}

bool ColumnDescriptor::requiredOnInsert() const
{
    return isNotNull() && !hasDefault() && !isAutoIncrementKey();
}

QString ColumnDescriptor::definition() const
{
    QString out = quoteIdentifier(name) + QLatin1Char(' ') + sqlType();
    // Returns early, so a default, check or constraint set on the same descriptor is not written.
    if (!customDefinition.isEmpty())
        return out + QLatin1Char(' ') + customDefinition;
    out += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (defaultSql)
        out += QStringLiteral(" DEFAULT ") + *defaultSql;
    if (!check.isEmpty())
        out += QStringLiteral(" CHECK(") + check + QLatin1Char(')');
    if (!constraint.isEmpty())
        out += QLatin1Char(' ') + constraint;
    return out;
}

ColumnDescriptor ColumnDescriptor::nullableColumn() const
{
    ColumnDescriptor c = *this;
    c.nullable = true;
    return c;
}

ColumnDescriptor ColumnDescriptor::withDefault(const QString &textValue) const
{
    ColumnDescriptor c = *this;
    c.defaultSql = sqlTextLiteral(textValue);
    return c;
}

ColumnDescriptor ColumnDescriptor::withDefault(qint64 value) const
{
    ColumnDescriptor c = *this;
    c.defaultSql = QString::number(value);
    return c;
}

ColumnDescriptor ColumnDescriptor::defaultNow() const
{
    ColumnDescriptor c = *this;
    c.defaultSql = nowDefaultSql();
    return c;
}

ColumnDescriptor ColumnDescriptor::withCheck(const QString &expression) const
{
    ColumnDescriptor c = *this;
    c.check = expression;
    return c;
}

ColumnDescriptor ColumnDescriptor::withConstraint(const QString &textValue) const
{
    ColumnDescriptor c = *this;
    // Replaces the earlier text instead of adding to it: unique() after boolean() would lose the
    // IN (0, 1) check.
    c.constraint = textValue;
    return c;
}

ColumnDescriptor ColumnDescriptor::withCustomDefinition(const QString &textValue) const
{
    ColumnDescriptor c = *this;
    c.customDefinition = textValue;
    return c;
}

ColumnDescriptor ColumnDescriptor::autoIncrementKey() const
{
    return withConstraint(kAutoIncrementKey);
}
ColumnDescriptor ColumnDescriptor::unique() const
{
    return withConstraint(QStringLiteral("UNIQUE"));
}

namespace {
ColumnDescriptor make(const QString &name, ColumnKind kind)
{
    ColumnDescriptor c;
    c.name = name;
    c.kind = kind;
    return c;
}
} // namespace

ColumnDescriptor text(const QString &name)
{
    return make(name, ColumnKind::Text);
}
ColumnDescriptor integer(const QString &name)
{
    return make(name, ColumnKind::Integer);
}
ColumnDescriptor dateTime(const QString &name)
{
    return make(name, ColumnKind::DateTime);
}

ColumnDescriptor boolean(const QString &name, bool defaultValue)
{
    return make(name, ColumnKind::Boolean)
        .withDefault(qint64(defaultValue ? 1 : 0))
        .withConstraint(QStringLiteral("CHECK (") + quoteIdentifier(name) + QStringLiteral(" IN (0, 1))"));
}

} // namespace korvik::database::schema
