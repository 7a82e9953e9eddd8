#pragma once

#include "core/database/schema/column_descriptor.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace korvik::database::schema {

// One declared table: its SQL name, columns in CREATE order, key and table constraints.
// A descriptor is a value; an aliased copy ("excluded", "tmp_for_copy_" + name) is another
// value whose aliasedName() is the alias while entityName() stays the SQL name.
class TableDescriptor
{
public:
    TableDescriptor() = default;
    TableDescriptor(QString name, QString rowTypeName, QString companionName, QList<ColumnDescriptor> columns,
                    QStringList tablePrimaryKey = {}, QStringList constraints = {});

    const QString &entityName() const { return m_name; }
    QString aliasedName() const { return m_alias.isEmpty() ? m_name : m_alias; }
    const QString &rowTypeName() const { return m_rowTypeName; }     // "CatalogItem"
    const QString &companionName() const { return m_companionName; } // "CatalogItemsCompanion"

    const QList<ColumnDescriptor> &columns() const { return m_columns; }
    // The column with this SQL name, or nullptr.
    const ColumnDescriptor *column(const QString &sqlName) const;
    // The column whose field name is this (companies: "defaultTurnoverKind"), or nullptr.
    const ColumnDescriptor *columnByField(const QString &fieldName) const;
    qsizetype indexOf(const QString &sqlName) const;
    QStringList columnNames() const;
    // Indexes of the columns an insert must give, in column order.
    const QList<qsizetype> &requiredColumnIndexes() const { return m_required; }

    // The key columns: the auto-increment column, else the table-level key.
    QStringList primaryKey() const;
    // Only a key written after the columns (backup_preferences, sef_sync_ledgers).
    const QStringList &tablePrimaryKey() const { return m_tablePrimaryKey; }
    const QStringList &constraints() const { return m_constraints; }

    TableDescriptor createAlias(const QString &alias) const;
    // "CREATE TABLE IF NOT EXISTS" under the aliased name with every column and constraint.
    QString createStatement() const;

private:
    QString m_name;
    QString m_alias;
    QString m_rowTypeName;
    QString m_companionName;
    QList<ColumnDescriptor> m_columns;
    QStringList m_tablePrimaryKey;
    QStringList m_constraints;
    QHash<QString, qsizetype> m_index;
    QList<qsizetype> m_required;
};

} // namespace korvik::database::schema
