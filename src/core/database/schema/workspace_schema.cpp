#include "core/database/schema/workspace_schema.h"

#include "core/errors/errors.h"

namespace korvik::database::schema {

const QList<TableDescriptor> &workspaceTables()
{
    static const QList<TableDescriptor> tables{
        catalogItemsTable(),   companiesTable(),      clientsTable(),
        bankAccountsTable(),   invoicesTable(),       invoiceItemsTable(),
        incomingInvoicesTable(), kpoEntriesTable(),   paymentsTable(),
        invoiceAdvanceAllocationsTable(), invoiceAuditEntriesTable(), taxObligationsTable(),
        taxDecisionsTable(),   taxReferencesTable(),  taxPeriodsTable(),
        backupPreferencesTable(), sefSyncLedgersTable(),
    };
    return tables;
}

const TableDescriptor *findWorkspaceTable(const QString &name)
{
    for (const TableDescriptor &t : workspaceTables()) {
        if (t.entityName() == name)
            return &t;
    }
    return nullptr;
}

const TableDescriptor &workspaceTable(const QString &name)
{
    if (const TableDescriptor *t = findWorkspaceTable(name))
        return *t;
    throw ArgumentError(QStringLiteral("table"), QStringLiteral("Unknown table %1").arg(name));
}

} // namespace korvik::database::schema
