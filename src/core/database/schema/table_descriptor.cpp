/*
 * Keeps one table's declaration and answers lookups on it, or renders it as a CREATE TABLE
 * statement. The constructor works out the name index and the required columns once, and both hold
 * positions in m_columns, so they stay right only while that list is unchanged. An aliased copy
 * carries them along and differs in its alias alone.
 */
#include "core/database/schema/table_descriptor.h"

#include "core/errors/errors.h"

namespace korvik::database::schema {

TableDescriptor::TableDescriptor(QString name, QString rowTypeName, QString companionName,
                                 QList<ColumnDescriptor> columns, QStringList tablePrimaryKey, QStringList constraints)
    : m_name(std::move(name)), m_rowTypeName(std::move(rowTypeName)), m_companionName(std::move(companionName)),
      m_columns(std::move(columns)), m_tablePrimaryKey(std::move(tablePrimaryKey)),
      m_constraints(std::move(constraints))
{
    // Reads the member, not the parameter, which has been moved from.
    m_index.reserve(m_columns.size());
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        m_index.insert(m_columns.at(i).name, i);
        if (m_columns.at(i).requiredOnInsert())
            m_required.append(i);
    }
}

// The pointer refers into this descriptor's column list, so do not keep one taken from a temporary
// alias copy.
const ColumnDescriptor *TableDescriptor::column(const QString &sqlName) const
{
    const auto it = m_index.constFind(sqlName);
    return it == m_index.constEnd() ? nullptr : &m_columns.at(*it);
}

const ColumnDescriptor *TableDescriptor::columnByField(const QString &fieldName) const
{
    for (const ColumnDescriptor &c : m_columns) {
        if (c.fieldName() == fieldName)
            return &c;
    }
    return nullptr;
}

// Returns -1 for an unknown name.
qsizetype TableDescriptor::indexOf(const QString &sqlName) const
{
    return m_index.value(sqlName, -1);
}

QStringList TableDescriptor::columnNames() const
{
    QStringList names;
    names.reserve(m_columns.size());
    for (const ColumnDescriptor &c : m_columns)
        names.append(c.name);
    return names;
}

// Empty when neither kind of key is declared.
QStringList TableDescriptor::primaryKey() const
{
    for (const ColumnDescriptor &c : m_columns) {
        if (c.isAutoIncrementKey())
            return {c.name};
    }
    return m_tablePrimaryKey;
}

TableDescriptor TableDescriptor::createAlias(const QString &alias) const
{
    if (alias.isEmpty())
        throw ArgumentError(QStringLiteral("alias"), TechnicalText(QStringLiteral("An alias must not be empty")));
    TableDescriptor copy = *this;
    copy.m_alias = alias;
    return copy;
}

// Table constraints must follow the columns in SQLite, hence the order of the parts.
QString TableDescriptor::createStatement() const
{
    QStringList parts;
    parts.reserve(m_columns.size() + m_constraints.size() + 1);
    for (const ColumnDescriptor &c : m_columns)
        parts.append(c.definition());
    if (!m_tablePrimaryKey.isEmpty()) {
        QStringList quoted;
        for (const QString &k : m_tablePrimaryKey)
            quoted.append(quoteIdentifier(k));
        parts.append(QStringLiteral("PRIMARY KEY (") + quoted.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    // Constraints are added as raw SQL, without quoting.
    parts.append(m_constraints);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoteIdentifier(aliasedName()) + QStringLiteral(" (") +
           parts.join(QStringLiteral(", ")) + QStringLiteral(");");
}

} // namespace korvik::database::schema
