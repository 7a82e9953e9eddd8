/*
 * Collects the table descriptors into one static list and indexes it by entity name. Lookups by
 * name return pointers or references into that list, so they stay valid for the rest of the
 * program.
 */
#include "core/database/schema/workspace_schema.h"

#include "core/errors/errors.h"

#include <QHash>

namespace korvik::database::schema {

const QList<TableDescriptor> &workspaceTables()
{
    static const QList<TableDescriptor> tables{
        catalogItemsTable(),
        companiesTable(),
        clientsTable(),
        bankAccountsTable(),
        invoicesTable(),
        invoiceItemsTable(),
        incomingInvoicesTable(),
        kpoEntriesTable(),
        paymentsTable(),
        invoiceAdvanceAllocationsTable(),
        invoiceAuditEntriesTable(),
        taxObligationsTable(),
        taxDecisionsTable(),
        taxReferencesTable(),
        taxPeriodsTable(),
        backupPreferencesTable(),
        sefSyncLedgersTable(),
    };
    return tables;
}

const TableDescriptor *findWorkspaceTable(const QString &name)
{
    // The list stores copies, so a descriptor found here has a different address from the one its
    // own table function returns. Code that compares descriptors by address sees two tables.
    static const QHash<QString, const TableDescriptor *> byName = [] {
        QHash<QString, const TableDescriptor *> map;
        for (const TableDescriptor &t : workspaceTables())
            map.insert(t.entityName(), &t);
        return map;
    }();
    // An unknown name yields the default value of a pointer, nullptr.
    return byName.value(name);
}

const TableDescriptor &workspaceTable(const QString &name)
{
    if (const TableDescriptor *t = findWorkspaceTable(name))
        return *t;
    throw ArgumentError(QStringLiteral("table"), TechnicalText(QStringLiteral("Unknown table %1").arg(name)));
}

} // namespace korvik::database::schema
