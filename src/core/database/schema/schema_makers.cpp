/*
 * Sends the DDL for a workspace's tables, indexes and triggers to a session, and rebuilds the
 * turnover-book number index where its key is out of date. Tables are created before the indexes
 * and triggers that name them. The year expression from kpoYearSql goes into the index, and the
 * mending step later recognises a current index by that same text in SQLite's catalogue, so the
 * two must stay in step. The mending runs in a transaction of its own, while the makers just
 * execute on the session they get.
 */
#include "core/database/schema/schema_makers.h"

#include "core/database/database_errors.h"
#include "core/database/schema/kpo_year.h"
#include "core/database/schema/workspace_schema.h"
#include "core/database/session.h"

namespace korvik::database::schema {

namespace {

// Columns left out, such as status and source_proforma_id, stay editable on an imported invoice.
// The list includes source itself, so an update cannot relabel the row to lift the guard. An edit
// here reaches an existing workspace only after its old trigger is dropped, because IF NOT EXISTS
// goes by name.
const char *const kGuardedInvoiceColumns[] = {
    "source",
    "company_id",
    "client_id",
    "invoice_number",
    "invoice_year",
    "display_number",
    "is_historical",
    "document_kind",
    "issue_date",
    "supply_date",
    "due_date",
    "currency",
    "total_amount_minor",
    "accounting_amount_rsd_minor",
    "sef_sales_invoice_id",
    "sef_invoice_id",
    "sef_original_xml_base64",
    "sef_import_environment",
    "sef_import_metadata_json",
    "invoice_type",
    "turnover_kind",
    "simple_discount_basis_points",
    "exchange_rate_scaled",
    "exchange_rate_date",
    "exchange_rate_source",
    "include_in_annual_limit",
    "include_in_rolling_limit",
    "issuer_name",
    "issuer_tax_id",
    "issuer_registration_number",
    "issuer_address",
    "issuer_city",
    "issuer_postal_code",
    "client_name",
    "client_tax_id",
    "client_registration_number",
    "client_address",
    "client_city",
    "client_postal_code",
    "client_country",
    "note",
    "sef_request_id",
    "advance_received_at",
};

void run(Session &session, const char *sql)
{
    session.execute(QString::fromLatin1(sql));
}

} // namespace

// Numbers are unique within a year: 7 may appear in 2024 and again in 2025, but not twice in 2025.
// SQLite accepts a date function in an index only while its result is deterministic, so the
// expression cannot use 'localtime' or 'now'.
QString kpoYearNumberIndexSql()
{
    return QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS kpo_entries_year_number_unique ON kpo_entries (") +
           kpoYearSql() + QStringLiteral(", entry_number)");
}

QString sefImportImmutableTriggerSql()
{
    QStringList conditions;
    for (const char *column : kGuardedInvoiceColumns) {
        const QString c = QString::fromLatin1(column);
        // IS NOT also compares NULLs. With <>, a change from NULL to a value would yield NULL and
        // the trigger would not fire.
        conditions.append(QStringLiteral("OLD.") + c + QStringLiteral(" IS NOT NEW.") + c);
    }
    // The parentheses matter: AND binds tighter than OR, so without them a change in any column
    // after the first would abort updates of ordinary invoices too. An update that writes back
    // equal values passes.
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS sef_import_immutable BEFORE UPDATE ON invoices WHEN "
                          "OLD.source = 'sef_import' AND (") +
           conditions.join(QStringLiteral(" OR ")) +
           QStringLiteral(") BEGIN SELECT RAISE(ABORT, 'SEF imported document is immutable'); END");
}

void createIndexes(Session &session)
{
    // At most one invoice can come from a given proforma; rows with no proforma stay outside the
    // index.
    run(session, "CREATE UNIQUE INDEX IF NOT EXISTS invoices_source_proforma_unique ON invoices (source_proforma_id) "
                 "WHERE source_proforma_id IS NOT NULL");
    run(session, "CREATE INDEX IF NOT EXISTS invoices_client_id_idx ON invoices (client_id)");
    run(session, "CREATE INDEX IF NOT EXISTS invoices_status_idx ON invoices (status)");
    run(session, "CREATE INDEX IF NOT EXISTS invoices_issue_date_idx ON invoices (issue_date)");
    createInvoiceNumberIndexes(session);
    run(session, "CREATE INDEX IF NOT EXISTS invoice_items_invoice_id_idx ON invoice_items (invoice_id)");
    run(session, "CREATE INDEX IF NOT EXISTS kpo_entries_entry_date_idx ON kpo_entries (entry_date)");
    session.execute(kpoYearNumberIndexSql());
    run(session, "CREATE INDEX IF NOT EXISTS payments_invoice_id_idx ON payments (invoice_id)");
    run(session, "CREATE INDEX IF NOT EXISTS tax_decisions_obligation_year_idx ON tax_decisions (obligation_id, "
                 "decision_year, entered_at)");
    run(session, "CREATE INDEX IF NOT EXISTS tax_references_year_idx ON tax_references (reference_year)");
    run(session, "CREATE INDEX IF NOT EXISTS tax_periods_due_status_idx ON tax_periods (due_date, status)");
}

// The invoices table must exist already, since the choice of indexes depends on its columns. Both
// branches use the name invoices_number_year_unique, so an index made before document_kind was
// added must be dropped before the narrower form can be created.
void createInvoiceNumberIndexes(Session &session)
{
    bool hasDocumentKind = false;
    for (const SqlRow &row : session.rawSelect(QStringLiteral("PRAGMA table_info(invoices)"))) {
        if (row.text(QStringLiteral("name")) == QStringLiteral("document_kind"))
            hasDocumentKind = true;
    }
    if (hasDocumentKind) {
        // Advances are numbered apart from other invoices, so number 5 of 2025 can exist once in
        // each series. Advances are also counted per company, while the other index spans all
        // companies.
        run(session, "CREATE UNIQUE INDEX IF NOT EXISTS invoices_number_year_unique ON invoices (invoice_number, "
                     "invoice_year) WHERE invoice_number IS NOT NULL AND document_kind <> 'advance'");
        run(session, "CREATE UNIQUE INDEX IF NOT EXISTS advances_number_year_unique ON invoices (company_id, "
                     "invoice_number, invoice_year) WHERE invoice_number IS NOT NULL AND document_kind = 'advance'");
    } else {
        run(session, "CREATE UNIQUE INDEX IF NOT EXISTS invoices_number_year_unique ON invoices (invoice_number, "
                     "invoice_year) WHERE invoice_number IS NOT NULL");
    }
}

void createBankAccountIndexes(Session &session)
{
    run(session, "CREATE INDEX IF NOT EXISTS bank_accounts_company_id_idx ON bank_accounts (company_id)");
    // A company may have no default account, but never two. When the default moves, clear the old
    // row before setting the new one, as SQLite checks uniqueness row by row.
    run(session, "CREATE UNIQUE INDEX IF NOT EXISTS bank_accounts_default_unique ON bank_accounts (company_id) WHERE "
                 "is_default = 1");
}

void createInvoiceAuditIndexes(Session &session)
{
    run(session, "CREATE INDEX IF NOT EXISTS invoice_audit_entries_invoice_id_idx ON invoice_audit_entries "
                 "(invoice_id, changed_at)");
}

void createSefImportIndexes(Session &session)
{
    // The environment is part of the identity, so the same sales invoice id from two environments
    // counts as two documents.
    run(session, "CREATE UNIQUE INDEX IF NOT EXISTS sef_import_identity ON invoices(company_id, "
                 "sef_import_environment, sef_sales_invoice_id) WHERE source = 'sef_import'");
    session.execute(sefImportImmutableTriggerSql());
    // Blocks every update of an imported item, even one that changes nothing. Inserts do not fire
    // it, so items can still be added after their invoice.
    run(session, "CREATE TRIGGER IF NOT EXISTS sef_import_items_immutable BEFORE UPDATE ON invoice_items WHEN EXISTS "
                 "(SELECT 1 FROM invoices WHERE id = OLD.invoice_id AND source = 'sef_import') BEGIN SELECT "
                 "RAISE(ABORT, 'SEF imported items are immutable'); END");
    // Unlike the items, an allocation is locked only in the three compared columns.
    run(session, "CREATE TRIGGER IF NOT EXISTS sef_import_allocations_immutable BEFORE UPDATE ON "
                 "invoice_advance_allocations WHEN EXISTS (SELECT 1 FROM invoices WHERE id = OLD.final_invoice_id "
                 "AND source = 'sef_import') AND (OLD.final_invoice_id IS NOT NEW.final_invoice_id OR "
                 "OLD.advance_invoice_id IS NOT NEW.advance_invoice_id OR OLD.applied_amount_minor IS NOT "
                 "NEW.applied_amount_minor) BEGIN SELECT RAISE(ABORT, 'SEF imported references are immutable'); END");
}

// Opens no transaction, so a failure halfway leaves the earlier tables in place unless the caller
// has one open. A second run then skips what exists and goes on.
void createWorkspaceSchema(Session &session)
{
    for (const TableDescriptor &table : workspaceTables())
        session.execute(table.createStatement());
    createIndexes(session);
    createBankAccountIndexes(session);
    createInvoiceAuditIndexes(session);
    createSefImportIndexes(session);
}

// Writes to failure only when it returns KeptOld.
KpoIndexMend mendKpoYearNumberIndex(Session &session, QString *failure)
{
    const auto needsMending = [](Session &s) {
        const QList<SqlRow> rows =
            s.rawSelect(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"),
                        {QStringLiteral("kpo_entries_year_number_unique")});
        if (rows.isEmpty())
            return false; // no turnover book index at all: nothing of ours to mend
        // SQLite keeps the CREATE text as it was written, so this looks for the exact spacing that
        // kpoYearSql produces. If that text changed without this one, a freshly built index would
        // look old and be rebuilt on each call.
        return !rows.first().text(QStringLiteral("sql")).value_or(QString()).contains(QStringLiteral("+ 43200"));
    };
    // The usual opening only reads; the write lock is taken when there is work to do.
    if (!needsMending(session))
        return KpoIndexMend::AlreadyCurrent;
    // Two rows can be distinct under the old key and collide under the new one. Number 1 on 1
    // January 2025 in Belgrade is stored as 23:00 UTC on 31 December 2024, so its old key is
    // (2024, 1); number 1 on 5 January has (2025, 1). The corrected key is (2025, 1) for both.
    try {
        auto work = [&needsMending](Session &s) {
            // Checked again under the lock: another process may have mended it meanwhile.
            if (!needsMending(s))
                return KpoIndexMend::AlreadyCurrent;
            // The drop must come first, or IF NOT EXISTS would find the old index under this name
            // and create nothing.
            s.execute(QStringLiteral("DROP INDEX IF EXISTS kpo_entries_year_number_unique"));
            s.execute(kpoYearNumberIndexSql());
            return KpoIndexMend::Mended;
        };
        return session.transaction(work);
    } catch (const SqliteError &e) {
        // Only rows that collide under the corrected key keep the old index; a damaged or
        // full file is the opening's failure.
        if (!e.isConstraintViolation())
            throw;
        if (failure)
            *failure = e.message();
        return KpoIndexMend::KeptOld;
    }
}

} // namespace korvik::database::schema
