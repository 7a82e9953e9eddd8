/*
 * Builds SQLite workspace files laid out as an older schema version would have them. Two lookups,
 * one for tables and one for columns, give the version that introduced each; legacyColumns turns
 * them into a physical column order, and createStatement turns that order into SQL from the
 * current column definitions. writeLegacyWorkspace then runs a fixed sequence in one transaction:
 * tables, indexes and triggers, sample rows, version number. SQLite errors become exceptions, and
 * the function that opened the connection closes it before passing them on.
 */
#include "legacy_workspace.h"

#include "core/database/schema/schema_makers.h"
#include "core/database/schema/workspace_schema.h"
#include "core/database/session.h"

#include <QDateTime>
#include <QDir>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace korvik::database::testing {

namespace {

using schema::TableDescriptor;

// Columns that one upgrade step added to one table. A version that touched several tables has one
// entry for each of them.
struct Added
{
    int version;
    const char *table;
    // Does not own its elements: they last only as long as the local array the entries sit in, so
    // the lookup below copies the names into strings of its own.
    std::initializer_list<const char *> columns;
};

// Which upgrade step brought each newer column; every column not listed came with its table.
const QHash<QString, int> &columnVersions()
{
    // Built once, on the first call, and shared by later lookups.
    static const QHash<QString, int> versions = [] {
        const Added added[] = {
            {2,
             "companies",
             {"invoice_number_year", "default_currency", "default_invoice_type", "default_due_days", "issue_place",
              "default_invoice_notes", "responsible_person", "logo_path"}},
            {2, "invoice_items", {"unit"}},
            {3, "companies", {"city", "phone", "email", "default_payment_terms"}},
            {3, "clients", {"city"}},
            {4, "clients", {"postal_code", "representative"}},
            {5,
             "companies",
             {"invoice_number_prefix", "invoice_number_digits", "invoice_year_digits", "invoice_prefix_separator",
              "invoice_year_separator"}},
            {7, "companies", {"activity_code", "setup_completed"}},
            {8, "companies", {"invoice_number_order", "invoice_separator1", "invoice_separator2"}},
            {10, "companies", {"kpo_sort_order"}},
            {12, "companies", {"block_invoice_limit_exceeding"}},
            {16,
             "companies",
             {"annual_turnover_limit_minor", "rolling_turnover_limit_minor", "annual_limit_behavior",
              "rolling_limit_behavior"}},
            {17, "clients", {"market", "country"}},
            {17, "bank_accounts", {"iban", "swift_bic", "bank_name"}},
            {17,
             "invoices",
             {"market", "document_kind", "language", "exchange_rate_scaled", "exchange_rate_date",
              "exchange_rate_source", "accounting_amount_rsd_minor", "include_in_annual_limit",
              "include_in_rolling_limit", "payment_iban", "payment_swift_bic", "payment_bank_name", "client_country",
              "emailed_at", "emailed_to"}},
            {18, "companies", {"reminder_settings_json"}},
            {18, "invoices", {"description_json", "proforma_valid_until"}},
            {18, "invoice_items", {"description_json"}},
            {20, "tax_obligations", {"schedule_json"}},
            {21, "tax_periods", {"payment_note"}},
            {23,
             "invoices",
             {"client_email", "sef_tax_category", "sef_tax_exemption_reason_code", "sef_order_reference",
              "sef_invoice_id", "sef_sales_invoice_id", "sef_status", "sef_last_synced_at"}},
            {23, "invoice_items", {"sef_unit_code", "sef_tax_category", "sef_tax_exemption_reason_code"}},
            {24, "companies", {"postal_code"}},
            {24, "invoices", {"issuer_postal_code"}},
            {24, "invoice_items", {"unit_price_ten_thousandths"}},
            {25, "invoices", {"sef_purchase_invoice_id", "sef_request_id", "sef_last_attempt_at", "sef_last_error"}},
            {26, "companies", {"sef_default_tax_category", "sef_default_tax_exemption_reason_code"}},
            {27, "invoices", {"sef_remote_status", "sef_status_checked_at"}},
            {28, "invoices", {"sef_storno_state", "sef_storno_attempt_at", "sef_storno_confirmed_at"}},
            {29, "invoices", {"sef_attachments_json", "sef_attachment_snapshot_json"}},
            {30, "companies", {"default_turnover_kind"}},
            {30, "invoices", {"turnover_kind", "simple_discount_basis_points"}},
            {30, "invoice_items", {"discount_basis_points"}},
            {31, "invoices", {"advance_received_at"}},
            {32,
             "invoices",
             {"source", "sef_import_environment", "sef_original_xml_base64", "sef_import_metadata_json"}},
            {33, "invoice_items", {"turnover_kind"}},
            {33, "kpo_entries", {"product_amount_minor"}},
            {34, "clients", {"partner_role"}},
            {35, "invoices", {"source_proforma_id"}},
            {36, "invoices", {"fixed_discount_rsd_minor"}},
        };
        // Flattens the steps into "table.column" keys, so clients.city maps to 3. The table name
        // has to be in the key because names repeat: turnover_kind is 30 in invoices and 33 in
        // invoice_items. Listing the same pair twice would keep the later entry.
        QHash<QString, int> map;
        for (const Added &a : added) {
            for (const char *c : a.columns)
                map.insert(QString::fromLatin1(a.table) + QLatin1Char('.') + QString::fromLatin1(c), a.version);
        }
        return map;
    }();
    return versions;
}

// Before the rebuild of version 19 a payment always had a date.
constexpr int kPaymentsRebuiltIn = 19;

QString quoted(const QString &name)
{
    return schema::quoteIdentifier(name);
}

// Gives today's definition of the column, except where an older file differed. The column must be
// one the table declares, since the looked-up pointer is used unchecked; names from legacyColumns
// are drawn from the declaration.
QString columnDefinition(const TableDescriptor &table, const QString &column, int version)
{
    const schema::ColumnDescriptor *c = table.column(column);
    // At version 18 paid_on is written as NOT NULL; from 19 on the current definition applies.
    if (table.entityName() == QLatin1String("payments") && column == QLatin1String("paid_on") &&
        version < kPaymentsRebuiltIn)
        return quoted(column) + QStringLiteral(" INTEGER NOT NULL");
    return c->definition();
}

QString createStatement(const TableDescriptor &table, int version)
{
    // Returns a fixed text whatever the version is. writeLegacyWorkspace asks for this table only
    // from version 31 on, when it first exists.
    if (table.entityName() == QLatin1String("invoice_advance_allocations")) {
        // The form the upgrade to version 31 wrote, with its references to invoices.
        return QStringLiteral(
            "CREATE TABLE invoice_advance_allocations (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
            "final_invoice_id INTEGER NOT NULL REFERENCES invoices(id), advance_invoice_id INTEGER NOT NULL REFERENCES "
            "invoices(id), applied_amount_minor INTEGER NOT NULL CHECK (applied_amount_minor > 0), created_at INTEGER "
            "NOT NULL, released_at INTEGER, CHECK (final_invoice_id <> advance_invoice_id), UNIQUE (final_invoice_id, "
            "advance_invoice_id))");
    }
    QStringList parts;
    for (const QString &column : legacyColumns(table.entityName(), version))
        parts.append(columnDefinition(table, column, version));
    // SQLite accepts table-level clauses only after the last column definition, so the key and the
    // constraints are appended once the columns are in.
    if (!table.tablePrimaryKey().isEmpty()) {
        QStringList key;
        for (const QString &k : table.tablePrimaryKey())
            key.append(quoted(k));
        parts.append(QStringLiteral("PRIMARY KEY (") + key.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    parts.append(table.constraints());
    return QStringLiteral("CREATE TABLE ") + quoted(table.entityName()) + QStringLiteral(" (") +
           parts.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// The indexes and triggers a program of that version had made.
QStringList indexStatements(int version)
{
    QStringList sql;
    // The indexed column arrives with version 35, so creating the index on an older file would
    // fail. The same reason stands behind the other version checks here.
    if (version >= 35)
        sql << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS invoices_source_proforma_unique ON invoices "
                              "(source_proforma_id) WHERE source_proforma_id IS NOT NULL");
    sql << QStringLiteral("CREATE INDEX IF NOT EXISTS invoices_client_id_idx ON invoices (client_id)")
        << QStringLiteral("CREATE INDEX IF NOT EXISTS invoices_status_idx ON invoices (status)")
        << QStringLiteral("CREATE INDEX IF NOT EXISTS invoices_issue_date_idx ON invoices (issue_date)");
    // From version 31 advances are numbered separately and per company. Advance 5 of 2025 can then
    // stand beside invoice 5 of 2025, which a version 30 file refuses. The other documents still
    // share one sequence across companies. Both branches use the name invoices_number_year_unique,
    // with different conditions.
    if (version >= 31) {
        sql << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS invoices_number_year_unique ON invoices "
                              "(invoice_number, invoice_year) WHERE invoice_number IS NOT NULL AND document_kind <> "
                              "'advance'")
            << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS advances_number_year_unique ON invoices (company_id, "
                              "invoice_number, invoice_year) WHERE invoice_number IS NOT NULL AND document_kind = "
                              "'advance'");
    } else {
        sql << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS invoices_number_year_unique ON invoices "
                              "(invoice_number, invoice_year) WHERE invoice_number IS NOT NULL");
    }
    // Effect of the UTC year in the turnover-book index: in a zone one hour ahead of UTC, local
    // midnight of 1 January 2025 is 23:00 on 31 December 2024, so that entry counts towards 2024.
    sql << QStringLiteral("CREATE INDEX IF NOT EXISTS invoice_items_invoice_id_idx ON invoice_items (invoice_id)")
        << QStringLiteral("CREATE INDEX IF NOT EXISTS kpo_entries_entry_date_idx ON kpo_entries (entry_date)")
        // Older programs keyed the turnover-book numbers on the UTC year.
        << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS kpo_entries_year_number_unique ON kpo_entries "
                          "(CAST(strftime('%Y', entry_date, 'unixepoch') AS INTEGER), entry_number)")
        << QStringLiteral("CREATE INDEX IF NOT EXISTS payments_invoice_id_idx ON payments (invoice_id)");
    if (version >= 11)
        sql << QStringLiteral("CREATE INDEX IF NOT EXISTS tax_decisions_obligation_year_idx ON tax_decisions "
                              "(obligation_id, decision_year, entered_at)")
            << QStringLiteral("CREATE INDEX IF NOT EXISTS tax_references_year_idx ON tax_references (reference_year)")
            << QStringLiteral(
                   "CREATE INDEX IF NOT EXISTS tax_periods_due_status_idx ON tax_periods (due_date, status)");
    // The second index is partial: a company can have many accounts but at most one with
    // is_default = 1.
    if (version >= 13)
        sql << QStringLiteral("CREATE INDEX IF NOT EXISTS bank_accounts_company_id_idx ON bank_accounts (company_id)")
            << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS bank_accounts_default_unique ON bank_accounts "
                              "(company_id) WHERE is_default = 1");
    if (version >= 15)
        sql << QStringLiteral("CREATE INDEX IF NOT EXISTS invoice_audit_entries_invoice_id_idx ON "
                              "invoice_audit_entries (invoice_id, changed_at)");
    // The import columns that these conditions read come with version 32. The item and allocation
    // triggers written out here fire on UPDATE only, so sample rows can still be inserted after
    // them. The allocation trigger compares just three columns, which leaves released_at free to
    // change on an imported document.
    if (version >= 32) {
        sql << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS sef_import_identity ON invoices(company_id, "
                              "sef_import_environment, sef_sales_invoice_id) WHERE source = 'sef_import'")
            << schema::sefImportImmutableTriggerSql()
            << QStringLiteral("CREATE TRIGGER IF NOT EXISTS sef_import_items_immutable BEFORE UPDATE ON invoice_items "
                              "WHEN EXISTS (SELECT 1 FROM invoices WHERE id = OLD.invoice_id AND source = "
                              "'sef_import') BEGIN SELECT RAISE(ABORT, 'SEF imported items are immutable'); END")
            << QStringLiteral("CREATE TRIGGER IF NOT EXISTS sef_import_allocations_immutable BEFORE UPDATE ON "
                              "invoice_advance_allocations WHEN EXISTS (SELECT 1 FROM invoices WHERE id = "
                              "OLD.final_invoice_id AND source = 'sef_import') AND (OLD.final_invoice_id IS NOT "
                              "NEW.final_invoice_id OR OLD.advance_invoice_id IS NOT NEW.advance_invoice_id OR "
                              "OLD.applied_amount_minor IS NOT NEW.applied_amount_minor) BEGIN SELECT RAISE(ABORT, "
                              "'SEF imported references are immutable'); END");
    }
    return sql;
}

// Accepts the codes for success, a finished step and an available row, and throws on the rest.
// Call it directly after the SQLite call, because sqlite3_errmsg describes the latest one. The
// text is copied into the exception and so outlives the connection.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3 *db, const QString &sql)
{
    // Both temporary byte arrays live until the end of this full expression, so the pointers stay
    // valid during the call and while an error message is built.
    check(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), db, sql.toUtf8().constData());
}

// Names just the columns present in the row, so a column left out takes its default, or makes the
// insert fail if it is NOT NULL without one.
void insertRow(sqlite3 *db, const SampleRow &row)
{
    QStringList columns;
    QStringList marks;
    for (const ColumnValue &cv : row.values) {
        columns.append(quoted(cv.column));
        marks.append(QStringLiteral("?"));
    }
    const QByteArray sql = (QStringLiteral("INSERT INTO ") + quoted(row.table) + QStringLiteral(" (") +
                            columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                            marks.join(QStringLiteral(", ")) + QLatin1Char(')'))
                               .toUtf8();
    sqlite3_stmt *stmt = nullptr;
    // When preparing fails, stmt stays null, so throwing here leaves no statement behind.
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db, sql.constData());
    for (int i = 0; i < row.values.size(); ++i) {
        const SqlValue &value = row.values.at(i).value;
        if (const auto *number = std::get_if<qint64>(&value)) {
            // Parameters count from 1, list positions from 0.
            sqlite3_bind_int64(stmt, i + 1, *number);
        } else if (const auto *text = std::get_if<QString>(&value)) {
            const QByteArray utf8 = text->toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy; utf8 is destroyed at the end of
            // this block, before the statement runs.
            sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else {
            // A value holding neither a qint64 nor a QString ends up here and is stored as NULL.
            sqlite3_bind_null(stmt, i + 1);
        }
    }
    const int rc = sqlite3_step(stmt);
    // Finalized before the result is examined, so that a throw does not leave the statement open;
    // sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("insert into ") + row.table.toStdString() + ": " + sqlite3_errmsg(db));
}

} // namespace

int tableIntroducedIn(const QString &table)
{
    static const QHash<QString, int> versions{
        {QStringLiteral("tax_obligations"), 11},
        {QStringLiteral("tax_decisions"), 11},
        {QStringLiteral("tax_references"), 11},
        {QStringLiteral("tax_periods"), 11},
        {QStringLiteral("bank_accounts"), 13},
        {QStringLiteral("backup_preferences"), 14},
        {QStringLiteral("invoice_audit_entries"), 15},
        {QStringLiteral("catalog_items"), 22},
        {QStringLiteral("invoice_advance_allocations"), 31},
        {QStringLiteral("incoming_invoices"), 33},
        {QStringLiteral("sef_sync_ledgers"), 37},
    };
    // A name not listed counts as part of the first schema, and that includes a misspelled one.
    return versions.value(table, 1);
}

int columnIntroducedIn(const QString &table, const QString &column)
{
    // The maximum keeps a column from predating its table. bank_accounts.iban gives max(13, 17) =
    // 17, while bank_accounts.label is not listed and gives max(13, 1) = 13.
    return std::max(tableIntroducedIn(table), columnVersions().value(table + QLatin1Char('.') + column, 1));
}

QStringList legacyColumns(const QString &table, int version)
{
    if (tableIntroducedIn(table) > version)
        return {};
    const TableDescriptor &declared = schema::workspaceTable(table);
    // Pairs of introducing version and position in the current declaration.
    QList<std::pair<int, qsizetype>> order;
    for (qsizetype i = 0; i < declared.columns().size(); ++i) {
        const int since = columnIntroducedIn(table, declared.columns().at(i).name);
        if (since <= version)
            order.append({since, i});
    }
    // Pairs compare by version first, then by declared position. In clients, partner_role (34)
    // therefore lands behind country (17) wherever it is declared, and a version 33 file lacks it.
    std::stable_sort(order.begin(), order.end());
    QStringList names;
    for (const auto &[since, index] : order)
        names.append(declared.columns().at(index).name);
    return names;
}

void writeLegacyWorkspace(const QString &path, int version)
{
    sqlite3 *db = nullptr;
    // The path should not already hold a workspace: an existing file is opened as it is, and
    // CREATE TABLE then fails on a table that is already there.
    if (sqlite3_open_v2(QDir::toNativeSeparators(path).toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // A failed open can still hand back a connection that must be released; closing a null one
        // does nothing.
        sqlite3_close(db);
        throw std::runtime_error("cannot create the legacy workspace file");
    }
    try {
        // Test files are thrown away: no need to wait for the disk.
        exec(db, QStringLiteral("PRAGMA synchronous = OFF"));
        // SQLite does not change the synchronous setting inside a transaction, so BEGIN has to
        // follow it.
        exec(db, QStringLiteral("BEGIN"));
        for (const TableDescriptor &table : schema::workspaceTables()) {
            if (tableIntroducedIn(table.entityName()) <= version)
                exec(db, createStatement(table, version));
        }
        // The unique indexes exist before the rows go in, so sample rows that break a rule of that
        // version fail at their own insert.
        for (const QString &sql : indexStatements(version))
            exec(db, sql);
        for (const SampleRow &row : sampleRows(version))
            insertRow(db, row);
        exec(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
        exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        // Closing with the transaction still open rolls it back, so a failure leaves no
        // half-filled tables in the file.
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

void execOnFile(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    // Opened without the create flag, so a mistyped path does not produce a new empty file.
    sqlite3_open_v2(QDir::toNativeSeparators(path).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    try {
        // No BEGIN here: SQLite commits the statement by itself when it succeeds.
        exec(db, sql);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

} // namespace korvik::database::testing
