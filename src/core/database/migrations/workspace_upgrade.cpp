/*
 * Brings an older workspace file to the current schema through a list of steps, each paired with a
 * version. The first entry refuses files that are too old, before anything is written. Others add
 * columns and tables from the current descriptors, and some also convert existing rows or replace
 * indexes and triggers. Several steps depend on columns or tables made by others, so their place
 * in the list matters more than their number. Additions and conversions are written to allow for
 * work that an interrupted upgrade had already done.
 */
#include "core/database/migrations/workspace_upgrade.h"

#include "core/database/connection.h"
#include "core/database/filter.h"
#include "core/database/migrations/upgrade_operations.h"
#include "core/database/schema/schema_makers.h"
#include "core/database/schema/workspace_schema.h"
#include "core/database/session.h"
#include "core/errors/errors.h"

#include <initializer_list>

namespace korvik::database::migrations {

namespace {

using schema::TableDescriptor;

// Decoded as UTF-8 because some statements hold Serbian letters, such as the account label in
// step13, which Latin-1 would garble.
void run(Session &session, const char *sql)
{
    session.execute(QString::fromUtf8(sql));
}

// Each column is looked up separately, so if an earlier attempt stopped after two of four, the
// next one adds only the remaining two. Every name must be declared in the descriptor, or
// addColumnIfMissing throws.
void addIfMissing(Session &session, const TableDescriptor &table, std::initializer_list<const char *> columns)
{
    for (const char *column : columns)
        addColumnIfMissing(session, table, QString::fromLatin1(column));
}

// Uses the table's present descriptor, so a table made by an old step already has the columns that
// higher-numbered steps add. Their addIfMissing calls then find nothing to do.
void create(Session &session, const TableDescriptor &table)
{
    WorkspaceMigrator::createTable(session, table);
}

// Runs first: the opening has not written anything yet, so a refused file stays as it was.
void refuseTooOld(Session &session)
{
    // The comparison is strict, so a file exactly at kOldestUpgradableVersion is accepted.
    const int from = session.connection().userVersion();
    if (from < kOldestUpgradableVersion)
        throw StateError(tooOldWorkspaceMessage(from));
}

void step37(Session &s)
{
    create(s, schema::sefSyncLedgersTable());
}

void step36(Session &s)
{
    addIfMissing(s, schema::invoicesTable(), {"fixed_discount_rsd_minor"});
}

// The column comes first because the index names it. The unique index allows one invoice per
// source proforma, and invoices without a source stay out of it.
void step35(Session &s)
{
    addIfMissing(s, schema::invoicesTable(), {"source_proforma_id"});
    run(s, "CREATE UNIQUE INDEX IF NOT EXISTS invoices_source_proforma_unique ON invoices (source_proforma_id) WHERE "
           "source_proforma_id IS NOT NULL");
}

void step33(Session &s)
{
    addIfMissing(s, schema::invoiceItemsTable(), {"turnover_kind"});
    addIfMissing(s, schema::kpoEntriesTable(), {"product_amount_minor"});
    // Looks the table up first so that an existing incoming_invoices, with its rows, is left as it
    // is.
    const QList<SqlRow> existing = s.rawSelect(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'incoming_invoices'"));
    if (existing.isEmpty())
        create(s, schema::incomingInvoicesTable());
}

// Only the columns are added here; the indexes wait for step32Second, further down the list.
void step32First(Session &s)
{
    addIfMissing(s, schema::invoicesTable(),
                 {"source", "sef_import_environment", "sef_original_xml_base64", "sef_import_metadata_json"});
}

// The constraints keep an applied amount above zero, stop an invoice from being its own advance
// and allow each pair of invoices once. A pair with released_at set still occupies its place,
// because the UNIQUE rule makes no exception for it.
void step31First(Session &s)
{
    addIfMissing(s, schema::invoicesTable(), {"advance_received_at"});
    // Upgraded workspaces get this form, with the two references to invoices, and keep it.
    run(s, "CREATE TABLE IF NOT EXISTS invoice_advance_allocations (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
           "final_invoice_id INTEGER NOT NULL REFERENCES invoices(id), advance_invoice_id INTEGER NOT NULL REFERENCES "
           "invoices(id), applied_amount_minor INTEGER NOT NULL CHECK (applied_amount_minor > 0), created_at INTEGER "
           "NOT NULL, released_at INTEGER, CHECK (final_invoice_id <> advance_invoice_id), UNIQUE (final_invoice_id, "
           "advance_invoice_id))");
}

// The turnover_kind added to invoices here is what step34 later copies to items that have none.
void step30(Session &s)
{
    addIfMissing(s, schema::companiesTable(), {"default_turnover_kind"});
    addIfMissing(s, schema::invoicesTable(), {"turnover_kind", "simple_discount_basis_points"});
    addIfMissing(s, schema::invoiceItemsTable(), {"discount_basis_points"});
}

void step29(Session &s)
{
    addIfMissing(s, schema::invoicesTable(), {"sef_attachments_json", "sef_attachment_snapshot_json"});
}

void step28(Session &s)
{
    addIfMissing(s, schema::invoicesTable(), {"sef_storno_state", "sef_storno_attempt_at", "sef_storno_confirmed_at"});
}

void step27(Session &s)
{
    addIfMissing(s, schema::invoicesTable(), {"sef_remote_status", "sef_status_checked_at"});
}

void step26(Session &s)
{
    addIfMissing(s, schema::companiesTable(), {"sef_default_tax_category", "sef_default_tax_exemption_reason_code"});
}

void step25(Session &s)
{
    addIfMissing(s, schema::invoicesTable(),
                 {"sef_purchase_invoice_id", "sef_request_id", "sef_last_attempt_at", "sef_last_error"});
}

void step24(Session &s)
{
    addIfMissing(s, schema::companiesTable(), {"postal_code"});
    addIfMissing(s, schema::invoicesTable(), {"issuer_postal_code"});
    addIfMissing(s, schema::invoiceItemsTable(), {"unit_price_ten_thousandths"});
}

void step23(Session &s)
{
    addIfMissing(s, schema::invoicesTable(),
                 {"client_email", "sef_tax_category", "sef_tax_exemption_reason_code", "sef_order_reference",
                  "sef_invoice_id", "sef_sales_invoice_id", "sef_status", "sef_last_synced_at"});
    addIfMissing(s, schema::invoiceItemsTable(),
                 {"sef_unit_code", "sef_tax_category", "sef_tax_exemption_reason_code"});
}

void step22(Session &s)
{
    create(s, schema::catalogItemsTable());
}

// The four tables are made before createIndexes is called. step15 calls that function again, so it
// must tolerate indexes that already exist.
void step11(Session &s)
{
    create(s, schema::taxObligationsTable());
    create(s, schema::taxDecisionsTable());
    create(s, schema::taxReferencesTable());
    create(s, schema::taxPeriodsTable());
    schema::createIndexes(s);
}

// step16 reads this column to fill the two newer limit settings, so this step has to stay ahead of
// it.
void step12(Session &s)
{
    addIfMissing(s, schema::companiesTable(), {"block_invoice_limit_exceeding"});
}

// Turns the single account stored on a company into its default bank account. The number is
// trimmed, and a company whose account is NULL or only spaces gets no row.
void step13(Session &s)
{
    create(s, schema::bankAccountsTable());
    // A company that already has an account (this step ran before the opening stopped)
    // gets no second one.
    run(s, "INSERT INTO bank_accounts (company_id, label, account_number, currency, is_default) SELECT id, 'Glavni "
           "račun', TRIM(bank_account), default_currency, 1 FROM companies WHERE bank_account IS NOT NULL AND "
           "TRIM(bank_account) != '' AND NOT EXISTS (SELECT 1 FROM bank_accounts WHERE bank_accounts.company_id = "
           "companies.id)");
    schema::createBankAccountIndexes(s);
}

void step14(Session &s)
{
    create(s, schema::backupPreferencesTable());
}

// Adds the supply date to the description of the turnover book entry that belongs to each invoice.
// Invoices without an entry are passed over.
void appendSupplyDates(Session &s)
{
    // Must stay the same as the words in the text appended below: finding them is how a second run
    // knows the date is already there and doesn't add it twice.
    const QString marker = QStringLiteral("Datum prometa:");
    for (const SqlRow &invoice : s.rawSelect(QStringLiteral("SELECT id, supply_date FROM invoices"))) {
        const QList<SqlRow> entries =
            s.rawSelect(QStringLiteral("SELECT id, description FROM kpo_entries WHERE invoice_id = ?"),
                        {invoice.value(QStringLiteral("id"))});
        if (entries.isEmpty())
            continue;
        const SqlRow &entry = entries.first();
        // A NULL description is treated as empty text, so the entry ends up with just the appended
        // part.
        const QString description = entry.text(QStringLiteral("description")).value_or(QString());
        if (description.contains(marker))
            continue;
        const std::optional<QDateTime> supplied = invoice.dateTime(QStringLiteral("supply_date"));
        if (!supplied)
            continue; // a NULL supply date has no date to write
        // "Usluga" with a supply date of 5 March 2024 becomes "Usluga - Datum prometa:
        // 05.03.2024."
        const QString updated = description + QStringLiteral(" - Datum prometa: ") + formatMigrationDate(*supplied);
        s.update(schema::kpoEntriesTable(), {{QStringLiteral("description"), updated}},
                 Filter::eq(QStringLiteral("id"), entry.value(QStringLiteral("id"))));
    }
}

// The order matters: entry dates are taken from the invoices first, because the renumbering sorts
// by them. Indexes are created last, over the final numbers.
void step15(Session &s)
{
    create(s, schema::invoiceAuditEntriesTable());
    schema::createInvoiceAuditIndexes(s);
    // SQLite checks uniqueness row by row during an UPDATE, so with a unique index on year and
    // number in place, swapping numbers 1 and 2 would fail on the first row.
    run(s, "DROP INDEX IF EXISTS kpo_entries_year_number_unique");
    // Entries without a matching invoice keep their date; without the EXISTS test the subquery
    // would set it to NULL.
    run(s, "UPDATE kpo_entries SET entry_date = (SELECT issue_date FROM invoices WHERE invoices.id = "
           "kpo_entries.invoice_id) WHERE EXISTS (SELECT 1 FROM invoices WHERE invoices.id = kpo_entries.invoice_id)");
    appendSupplyDates(s);
    s.execute(renumberTurnoverBookSql());
    schema::createIndexes(s);
}

void step16(Session &s)
{
    addIfMissing(s, schema::companiesTable(),
                 {"annual_turnover_limit_minor", "rolling_turnover_limit_minor", "annual_limit_behavior",
                  "rolling_limit_behavior"});
    // The one old flag decides both new settings: 1 gives 'block' twice, while 0 or NULL gives
    // 'require_confirmation' twice.
    run(s, "UPDATE companies SET annual_limit_behavior = CASE WHEN block_invoice_limit_exceeding = 1 THEN 'block' "
           "ELSE 'require_confirmation' END, rolling_limit_behavior = CASE WHEN block_invoice_limit_exceeding = 1 THEN "
           "'block' ELSE 'require_confirmation' END");
}

void step17(Session &s)
{
    addIfMissing(s, schema::clientsTable(), {"market", "country"});
    addIfMissing(s, schema::bankAccountsTable(), {"iban", "swift_bic", "bank_name"});
    addIfMissing(s, schema::invoicesTable(),
                 {"market", "document_kind", "language", "exchange_rate_scaled", "exchange_rate_date",
                  "exchange_rate_source", "accounting_amount_rsd_minor", "include_in_annual_limit",
                  "include_in_rolling_limit", "payment_iban", "payment_swift_bic", "payment_bank_name",
                  "client_country", "emailed_at", "emailed_to"});
    // A dinar invoice takes its total as the accounting amount. In other currencies only an amount
    // of 0 is replaced, so one that was already set survives.
    run(s, "UPDATE invoices SET accounting_amount_rsd_minor = total_amount_minor WHERE currency = 'RSD' OR "
           "accounting_amount_rsd_minor = 0");
}

void step18(Session &s)
{
    addIfMissing(s, schema::companiesTable(), {"reminder_settings_json"});
    addIfMissing(s, schema::invoicesTable(), {"description_json", "proforma_valid_until"});
    addIfMissing(s, schema::invoiceItemsTable(), {"description_json"});
}

// The table is remade from its descriptor because ALTER TABLE ADD COLUMN can't change the
// definition of columns that exist. All declared payments columns must be present by now, since
// rebuildTable copies them by name.
void step19(Session &s)
{
    rebuildTable(s, schema::paymentsTable());
}

void step21(Session &s)
{
    addIfMissing(s, schema::taxPeriodsTable(), {"payment_note"});
}

void step20(Session &s)
{
    addIfMissing(s, schema::taxObligationsTable(), {"schedule_json"});
}

// The old index goes before the new ones are made, so its rule on invoice numbers no longer
// applies beside theirs.
void step31Second(Session &s)
{
    run(s, "DROP INDEX IF EXISTS invoices_number_year_unique");
    schema::createInvoiceNumberIndexes(s);
}

void step32Second(Session &s)
{
    schema::createSefImportIndexes(s);
}

// Needs the turnover_kind columns from step30 and step33 and the incoming_invoices table from
// step33, which is why it stands last. Everything runs in one transaction, so that dropping the
// trigger and putting it back belong together.
void step34(Session &session)
{
    auto work = [](Session &s) {
        addIfMissing(s, schema::clientsTable(), {"partner_role"});
        // Only partners still marked 'customer' who also appear as a supplier on an incoming
        // invoice become 'both'; other roles stay as they are.
        run(s, "UPDATE clients SET partner_role = 'both' WHERE partner_role = 'customer' AND id IN (SELECT supplier_id "
               "FROM incoming_invoices)");
        const QList<SqlRow> trigger = s.rawSelect(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = 'sef_import_items_immutable'"));
        // Checked before the drop: without exactly one stored text there would be nothing to
        // restore the trigger from.
        if (trigger.size() != 1 || !trigger.first().text(QStringLiteral("sql")))
            throw StateError(QStringLiteral("U radnom prostoru nedostaje zaštita stavki dokumenata uvezenih sa SEF-a, "
                                            "pa nadogradnja nije nastavljena. Podaci nisu menjani."));
        const QString stored = *trigger.first().text(QStringLiteral("sql"));
        // The trigger refuses every update of an imported document's items, and these
        // items need their turnover kind too; it comes back exactly as it was stored.
        run(s, "DROP TRIGGER sef_import_items_immutable");
        // Fills only items that have no kind yet, and only from invoices marked 'service' or
        // 'goods'. Items of an invoice with some other value stay NULL, and kinds already chosen
        // aren't overwritten.
        run(s, "UPDATE invoice_items SET turnover_kind = (SELECT turnover_kind FROM invoices WHERE id = "
               "invoice_items.invoice_id) WHERE turnover_kind IS NULL AND EXISTS (SELECT 1 FROM invoices WHERE id = "
               "invoice_items.invoice_id AND turnover_kind IN ('service', 'goods'))");
        runStoredStatement(s, stored, QStringLiteral("sef_import_items_immutable"));
    };
    session.transaction(work);
}

} // namespace

QString tooOldWorkspaceMessage(int storedVersion)
{
    return QStringLiteral("Radni prostor je iz suviše stare verzije programa (verzija šeme %1) i ne može se "
                          "nadograditi. Datoteka nije menjana.")
        .arg(storedVersion);
}

// Keep the order when adding entries: 12 comes before 16, which reads its column, 30 and 33 come
// before 34, and versions 31 and 32 appear twice because their index work is done apart from their
// columns.
QList<WorkspaceMigrator::UpgradeStep> workspaceUpgradeSteps()
{
    // The versions 2 to 10 of the original sequence never run: every file they would
    // apply to is older than kOldestUpgradableVersion and is refused by the first entry.
    return {
        {schema::kSchemaVersion, refuseTooOld},
        {37, step37},
        {36, step36},
        {35, step35},
        {33, step33},
        {32, step32First},
        {31, step31First},
        {30, step30},
        {29, step29},
        {28, step28},
        {27, step27},
        {26, step26},
        {25, step25},
        {24, step24},
        {23, step23},
        {22, step22},
        {11, step11},
        {12, step12},
        {13, step13},
        {14, step14},
        {15, step15},
        {16, step16},
        {17, step17},
        {18, step18},
        {19, step19},
        {21, step21},
        {20, step20},
        {31, step31Second},
        {32, step32Second},
        {34, step34},
    };
}

} // namespace korvik::database::migrations
