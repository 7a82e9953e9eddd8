#pragma once

#include "core/database/schema/table_descriptor.h"

namespace korvik::database::schema {

// The schema version stored in user_version.
inline constexpr int kSchemaVersion = 37;

// The seventeen tables of a workspace, in creation order (every table after the tables
// its foreign keys name).
const QList<TableDescriptor> &workspaceTables();
// The declared table of this SQL name, or nullptr (account_workspace_binding is none).
const TableDescriptor *findWorkspaceTable(const QString &name);
// As findWorkspaceTable, but an unknown name raises ArgumentError.
const TableDescriptor &workspaceTable(const QString &name);

// Table declarations, one per table (each built once and kept).
const TableDescriptor &catalogItemsTable();
const TableDescriptor &companiesTable();
const TableDescriptor &clientsTable();
const TableDescriptor &bankAccountsTable();
const TableDescriptor &invoicesTable();
const TableDescriptor &invoiceItemsTable();
const TableDescriptor &incomingInvoicesTable();
const TableDescriptor &kpoEntriesTable();
const TableDescriptor &paymentsTable();
const TableDescriptor &invoiceAdvanceAllocationsTable();
const TableDescriptor &invoiceAuditEntriesTable();
const TableDescriptor &taxObligationsTable();
const TableDescriptor &taxDecisionsTable();
const TableDescriptor &taxReferencesTable();
const TableDescriptor &taxPeriodsTable();
const TableDescriptor &backupPreferencesTable();
const TableDescriptor &sefSyncLedgersTable();

} // namespace korvik::database::schema
