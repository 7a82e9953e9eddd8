// Declarations of the master-data tables: catalog, company, clients, bank accounts and
// the backup preferences.
#include "core/database/schema/column_shorthands.h"
#include "core/database/schema/workspace_schema.h"

namespace korvik::database::schema {

using namespace shorthands;

// Needs kind and name on insert: both are NOT NULL without a default. A missing price_minor is
// stored as NULL, which keeps "no price given" apart from a price of 0, so readers have to handle
// both. The currency clause comes out as "currency" TEXT NOT NULL DEFAULT 'RSD'.
const TableDescriptor &catalogItemsTable()
{
    // A function-local static is built on the first call and lives until the program ends, so
    // callers may keep the reference. C++ makes that first construction happen once even when
    // threads race for it.
    static const TableDescriptor table(QStringLiteral("catalog_items"), QStringLiteral("CatalogItem"),
                                       QStringLiteral("CatalogItemsCompanion"),
                                       {
                                           id(),
                                           text(QStringLiteral("kind")),
                                           text(QStringLiteral("name")),
                                           optText("description"),
                                           optText("unit"),
                                           integer(QStringLiteral("price_minor")).nullableColumn(),
                                           text(QStringLiteral("currency")).withDefault(QStringLiteral("RSD")),
                                       });
    return table;
}

// No column is required on insert: each one is nullable, has a default or is the generated key, so
// a company row can be created before the user has entered anything. default_due_days (15) and
// default_payment_terms ("15 dana") state the same term as a number and as text, and the invoices
// table repeats both; change them together or the printed terms will disagree with the due date.
// The default notes hold a real line break, which SQLite accepts inside a quoted literal. A
// changed default affects later inserts into tables created with it and leaves stored rows as they
// are.
const TableDescriptor &companiesTable()
{
    static const TableDescriptor table(
        QStringLiteral("companies"), QStringLiteral("Company"), QStringLiteral("CompaniesCompanion"),
        {
            text(QStringLiteral("default_turnover_kind")).withDefault(QStringLiteral("service")),
            optText("reminder_settings_json"),
            id(),
            text(QStringLiteral("name")).withDefault(QStringLiteral("Moj korvik")),
            optText("tax_id"),
            optText("registration_number"),
            optText("address"),
            optText("city"),
            optText("postal_code"),
            optText("sef_default_tax_category"),
            optText("sef_default_tax_exemption_reason_code"),
            optText("phone"),
            optText("email"),
            optText("activity_code"),
            optText("bank_account"),
            boolean(QStringLiteral("setup_completed"), false),
            integer(QStringLiteral("next_invoice_number")).withDefault(1),
            integer(QStringLiteral("invoice_number_year")).nullableColumn(),
            text(QStringLiteral("invoice_number_prefix")).withDefault(QString()),
            integer(QStringLiteral("invoice_number_digits")).withDefault(1),
            integer(QStringLiteral("invoice_year_digits")).withDefault(4),
            text(QStringLiteral("invoice_prefix_separator")).withDefault(QStringLiteral("-")),
            text(QStringLiteral("invoice_year_separator")).withDefault(QStringLiteral("/")),
            text(QStringLiteral("invoice_number_order")).withDefault(QStringLiteral("sequence,year")),
            text(QStringLiteral("invoice_separator1")).withDefault(QStringLiteral("/")),
            text(QStringLiteral("invoice_separator2")).withDefault(QString()),
            integer(QStringLiteral("next_kpo_number")).withDefault(1),
            text(QStringLiteral("kpo_sort_order")).withDefault(QStringLiteral("supply_date")),
            boolean(QStringLiteral("block_invoice_limit_exceeding"), true),
            integer(QStringLiteral("annual_turnover_limit_minor")).withDefault(600000000),
            integer(QStringLiteral("rolling_turnover_limit_minor")).withDefault(800000000),
            text(QStringLiteral("annual_limit_behavior")).withDefault(QStringLiteral("block")),
            text(QStringLiteral("rolling_limit_behavior")).withDefault(QStringLiteral("block")),
            text(QStringLiteral("default_currency")).withDefault(QStringLiteral("RSD")),
            text(QStringLiteral("default_invoice_type")).withDefault(QStringLiteral("detailed")),
            integer(QStringLiteral("default_due_days")).withDefault(15),
            text(QStringLiteral("default_payment_terms")).withDefault(QStringLiteral("15 dana")),
            optText("issue_place"),
            text(QStringLiteral("default_invoice_notes"))
                .withDefault(
                    QStringLiteral("Preduzetnik nije u sistemu PDV-a.\nFaktura je validna bez pečata i potpisa.")),
            optText("responsible_person"),
            optText("logo_path"),
            now("created_at"),
            now("updated_at"),
        });
    return table;
}

// Only name is required on insert; partner_role and market fall back to 'customer' and 'domestic',
// and both timestamps to the current time. partner_role stands before id, so the key is not the
// first column: SQL that relies on positions instead of column names would put values in the wrong
// place. The column list itself does not make tax_id unique, so two clients may share one.
const TableDescriptor &clientsTable()
{
    static const TableDescriptor table(QStringLiteral("clients"), QStringLiteral("Client"),
                                       QStringLiteral("ClientsCompanion"),
                                       {
                                           text(QStringLiteral("partner_role")).withDefault(QStringLiteral("customer")),
                                           id(),
                                           text(QStringLiteral("name")),
                                           optText("tax_id"),
                                           optText("registration_number"),
                                           optText("address"),
                                           optText("city"),
                                           optText("postal_code"),
                                           optText("email"),
                                           optText("representative"),
                                           optText("phone"),
                                           text(QStringLiteral("market")).withDefault(QStringLiteral("domestic")),
                                           optText("country"),
                                           now("created_at"),
                                           now("updated_at"),
                                       });
    return table;
}

// The UNIQUE pair refuses the same account number twice for one company but lets two companies
// hold the same number. SQLite compares the text exactly, so "160-1" and "1601" count as different
// accounts; numbers have to be written in one form for the rule to catch duplicates. The foreign
// key needs the company row to exist first, and SQLite enforces it only on connections where
// foreign key support is switched on. currency may be NULL here, with no fallback to RSD.
const TableDescriptor &bankAccountsTable()
{
    static const TableDescriptor table(QStringLiteral("bank_accounts"), QStringLiteral("BankAccount"),
                                       QStringLiteral("BankAccountsCompanion"),
                                       {
                                           id(),
                                           integer(QStringLiteral("company_id")),
                                           text(QStringLiteral("label")),
                                           text(QStringLiteral("account_number")),
                                           optText("currency"),
                                           boolean(QStringLiteral("is_default"), false),
                                           optText("iban"),
                                           optText("swift_bic"),
                                           optText("bank_name"),
                                           now("created_at"),
                                           now("updated_at"),
                                       },
                                       {},
                                       {
                                           QStringLiteral("FOREIGN KEY (company_id) REFERENCES companies (id)"),
                                           QStringLiteral("UNIQUE (company_id, account_number)"),
                                       });
    return table;
}

// Uses a plain integer id with a default instead of the id() shorthand, so the column clause
// carries no PRIMARY KEY AUTOINCREMENT and isAutoIncrementKey is false; the id column is named
// separately after the column list. As in companies, nothing is required on insert.
// last_successful_backup_at stays NULL until a time is written, so readers must treat NULL as
// "none recorded", not as time zero.
const TableDescriptor &backupPreferencesTable()
{
    static const TableDescriptor table(
        QStringLiteral("backup_preferences"), QStringLiteral("BackupPreference"),
        QStringLiteral("BackupPreferencesCompanion"),
        {
            integer(QStringLiteral("id")).withDefault(1),
            text(QStringLiteral("storage_mode")).withDefault(QStringLiteral("local")),
            optText("selected_provider"),
            text(QStringLiteral("connection_status")).withDefault(QStringLiteral("disconnected")),
            dateTime(QStringLiteral("last_successful_backup_at")).nullableColumn(),
            boolean(QStringLiteral("backup_pending"), false),
            optText("last_backup_error"),
            now("updated_at"),
        },
        {QStringLiteral("id")});
    return table;
}

} // namespace korvik::database::schema
