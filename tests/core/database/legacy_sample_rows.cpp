/*
 * Builds in-memory sample rows for a workspace as its tables stood at a given schema version. A
 * fixed plan names the rows and the column values that matter. sampleRows drops the plans too new
 * for the requested version, walks the columns that version had, and gives each one filler, the
 * row id or a planned override. The accessors on SampleRow then let a caller look up or replace
 * single values in the result. Nothing here writes to a database.
 */
#include "legacy_workspace.h"

#include "core/database/schema/workspace_schema.h"

#include <QDateTime>

#include <algorithm>

namespace korvik::database::testing {

namespace {

using schema::TableDescriptor;

// A value for every column nobody cares about, different per row and kind, within the
// columns' CHECK constraints.
SqlValue fillerValue(const TableDescriptor &table, const schema::ColumnDescriptor &column, int row)
{
    switch (column.kind) {
    case schema::ColumnKind::Text:
        return QStringLiteral("%1.%2.%3").arg(table.entityName(), column.name).arg(row);
    case schema::ColumnKind::Integer:
        // Columns with a CHECK get small numbers and the rest get large ones: row 3 yields 253 or
        // 7039.
        return qint64(column.check.isEmpty() ? 7000 + 13 * row : 250 + row);
    case schema::ColumnKind::Boolean:
        // Booleans only alternate between 0 and 1, so they can't tell two rows apart the way the
        // other kinds do.
        return qint64(row % 2);
    case schema::ColumnKind::DateTime:
        // Seconds since the epoch, one day apart per row, in the same unit that localMidnight
        // returns.
        return qint64(1700000000 + 86400 * row);
    }
    return {};
}

// One planned row. An override is used only if the requested version has a column of exactly that
// name; otherwise it is silently ignored, which lets one plan serve many versions but also hides a
// misspelled name.
struct RowPlan
{
    const char *table;
    qint64 id;
    int since; // the version from which this row exists
    QList<ColumnValue> overrides;
};

ColumnValue v(const char *column, SqlValue value)
{
    return {QString::fromLatin1(column), std::move(value)};
}
// Decodes UTF-8 because values such as "Dobavljač" hold non-ASCII letters; column names go through
// Latin-1 in v, as they are plain ASCII.
SqlValue t(const char *text)
{
    return QString::fromUtf8(text);
}
// Widens to qint64, the type fillerValue also uses, so planned and filler integers are stored
// alike.
SqlValue n(qint64 value)
{
    return value;
}
// An override with this value makes the column NULL, whereas leaving the column out of the plan
// gives it filler.
const SqlValue null{};

// Parents are listed before the rows that refer to them, and a row's position decides its filler,
// so inserting or moving an entry changes the filler of the rows after it. New entries are least
// disruptive at the end.
QList<RowPlan> rowPlans()
{
    // Shared by invoice 1 and its ledger entry so that both carry the same instant.
    const qint64 newYear = localMidnight(2024, 1, 1);
    const qint64 march5 = localMidnight(2024, 3, 5);
    // The ids link the rows: advance invoice 4 comes from proforma 3 and has 10000 of its 30000
    // applied to invoice 1. Ledger entry 3 points to invoice 99, which has no row here. Client 2
    // is planned as a customer yet is the supplier of incoming invoice 1. Company 1's account
    // number is padded with spaces, while its bank_accounts row holds the same number without
    // them.
    return {
        {"companies",
         1,
         1,
         {v("name", t("Agencija Korvik")), v("bank_account", t("  160-0000000012345-67  ")),
          v("default_currency", t("RSD")), v("block_invoice_limit_exceeding", n(0)), v("setup_completed", n(1)),
          v("annual_limit_behavior", t("warn_allow")), v("rolling_limit_behavior", t("block")),
          v("default_turnover_kind", t("goods")), v("invoice_number_year", n(2024)), v("next_invoice_number", n(5))}},
        {"companies",
         2,
         1,
         {v("name", t("Druga firma")), v("bank_account", t("   ")), v("default_currency", t("EUR")),
          v("block_invoice_limit_exceeding", n(1))}},
        {"clients",
         1,
         1,
         {v("name", t("Klijent Jedan")), v("partner_role", t("customer")), v("market", t("domestic"))}},
        {"clients", 2, 1, {v("name", t("Dobavljač Dva")), v("partner_role", t("customer"))}},
        {"clients", 3, 1, {v("name", t("Dobavljač Tri")), v("partner_role", t("supplier")), v("market", t("foreign"))}},
        {"bank_accounts",
         1,
         13,
         {v("company_id", n(1)), v("label", t("Glavni račun")), v("account_number", t("160-0000000012345-67")),
          v("currency", t("RSD")), v("is_default", n(1))}},
        {"invoices",
         1,
         1,
         {v("company_id", n(1)), v("client_id", n(1)), v("invoice_number", n(1)), v("invoice_year", n(2024)),
          v("display_number", t("1/2024")), v("status", t("sent")), v("currency", t("RSD")),
          v("issue_date", n(newYear)), v("supply_date", n(localMidnight(2023, 12, 28))),
          v("total_amount_minor", n(120000)), v("accounting_amount_rsd_minor", n(120000)),
          v("turnover_kind", t("goods")), v("document_kind", t("invoice")), v("source", t("local_created")),
          v("source_proforma_id", null)}},
        {"invoices",
         2,
         1,
         {v("company_id", n(1)), v("client_id", n(2)), v("invoice_number", n(2)), v("invoice_year", n(2024)),
          v("display_number", t("2/2024")), v("status", t("paid")), v("currency", t("EUR")), v("issue_date", n(march5)),
          v("supply_date", n(localMidnight(2024, 3, 4))), v("total_amount_minor", n(50000)),
          v("accounting_amount_rsd_minor", n(5860000)), v("turnover_kind", t("service")),
          v("document_kind", t("invoice")), v("source", t("local_created")), v("source_proforma_id", null)}},
        {"invoices",
         3,
         1,
         {v("company_id", n(1)), v("client_id", n(1)), v("invoice_number", null), v("invoice_year", null),
          v("display_number", null), v("status", t("draft")), v("currency", t("RSD")),
          v("issue_date", n(localMidnight(2024, 4, 1))), v("supply_date", n(localMidnight(2024, 4, 1))),
          v("total_amount_minor", n(0)), v("accounting_amount_rsd_minor", n(0)), v("turnover_kind", t("mixed")),
          v("document_kind", t("proforma")), v("source", t("local_created")), v("source_proforma_id", null)}},
        {"invoices",
         4,
         1,
         {v("company_id", n(1)), v("client_id", n(3)), v("invoice_number", n(3)), v("invoice_year", n(2024)),
          v("display_number", t("3/2024")), v("status", t("sent")), v("currency", t("RSD")),
          v("issue_date", n(localMidnight(2024, 5, 2))), v("supply_date", n(localMidnight(2024, 5, 2))),
          v("total_amount_minor", n(30000)), v("accounting_amount_rsd_minor", n(30000)),
          v("turnover_kind", t("service")), v("document_kind", t("advance")), v("source", t("sef_import")),
          v("sef_import_environment", t("demo")), v("sef_sales_invoice_id", n(77)), v("source_proforma_id", n(3))}},
        {"invoice_items",
         1,
         1,
         {v("invoice_id", n(1)), v("description", t("Konsultacije")), v("turnover_kind", t("service"))}},
        {"invoice_items", 2, 1, {v("invoice_id", n(1)), v("description", t("Oprema")), v("turnover_kind", null)}},
        {"invoice_items", 3, 1, {v("invoice_id", n(3)), v("description", t("Nacrt")), v("turnover_kind", null)}},
        {"invoice_items",
         4,
         1,
         {v("invoice_id", n(4)), v("description", t("Uvezena stavka")), v("turnover_kind", null)}},
        // Entry 1 is dated 1 January at local midnight, which is still the old year in UTC.
        {"kpo_entries",
         1,
         1,
         {v("invoice_id", n(1)), v("entry_number", n(5)), v("entry_date", n(newYear)),
          v("description", t("Faktura 1/2024 - Klijent Jedan"))}},
        {"kpo_entries",
         2,
         1,
         {v("invoice_id", n(2)), v("entry_number", n(2)), v("entry_date", n(localMidnight(2024, 3, 4))),
          v("description", t("Faktura 2/2024 - Datum prometa: 04.03.2024."))}},
        {"kpo_entries",
         3,
         1,
         {v("invoice_id", n(99)), v("entry_number", n(1)), v("entry_date", n(localMidnight(2023, 6, 1))),
          v("description", t("Ručni unos"))}},
        {"payments", 1, 1, {v("invoice_id", n(2)), v("amount_minor", n(50000)), v("method", t("bank_transfer"))}},
        {"invoice_advance_allocations",
         1,
         31,
         {v("final_invoice_id", n(1)), v("advance_invoice_id", n(4)), v("applied_amount_minor", n(10000)),
          v("released_at", null)}},
        {"invoice_audit_entries", 1, 15, {v("invoice_id", n(1)), v("action", t("edit"))}},
        {"incoming_invoices", 1, 33, {v("company_id", n(1)), v("supplier_id", n(2))}},
        {"incoming_invoices", 2, 33, {v("company_id", n(1)), v("supplier_id", n(3))}},
        {"tax_obligations", 1, 11, {v("name", t("Porez na prihod")), v("active", n(1))}},
        {"tax_decisions", 1, 11, {v("obligation_id", n(1)), v("decision_year", n(2024))}},
        {"tax_references", 1, 11, {v("decision_id", n(1)), v("reference_year", n(2024))}},
        {"tax_periods",
         1,
         11,
         {v("obligation_id", n(1)), v("obligation_year", n(2024)), v("obligation_month", n(1)),
          v("status", t("unpaid"))}},
        {"catalog_items", 1, 22, {v("kind", t("service")), v("name", t("Konsultacije")), v("price_minor", null)}},
        {"backup_preferences", 1, 14, {v("storage_mode", t("local"))}},
    };
}

} // namespace

// Returns an empty value both for a missing column and for one stored as NULL; use has to tell
// them apart.
SqlValue SampleRow::value(const QString &column) const
{
    for (const ColumnValue &cv : values) {
        if (cv.column == column)
            return cv.value;
    }
    return {};
}

// True as soon as the column is present, even when its value is NULL.
bool SampleRow::has(const QString &column) const
{
    return std::any_of(values.begin(), values.end(), [&column](const ColumnValue &cv) { return cv.column == column; });
}

// Replaces in place, so column order is kept and no duplicate arises; an unknown column is
// appended at the end.
void SampleRow::set(const QString &column, const SqlValue &value)
{
    for (ColumnValue &cv : values) {
        if (cv.column == column) {
            cv.value = value;
            return;
        }
    }
    values.append({column, value});
}

QList<SampleRow> sampleRows(int version)
{
    QList<SampleRow> rows;
    int serial = 0;
    for (const RowPlan &plan : rowPlans()) {
        // Counted before the version check so that skipped plans still use up a number. Invoice 1
        // is the seventh plan and gets 7091 as unchecked integer filler at version 1, where
        // bank_accounts is left out, just as at version 13.
        ++serial;
        const QString table = QString::fromLatin1(plan.table);
        // Both limits must hold: the row's own starting version and the version that introduced
        // its table.
        if (plan.since > version || tableIntroducedIn(table) > version)
            continue;
        const TableDescriptor &declared = schema::workspaceTable(table);
        SampleRow row{table, plan.id, {}};
        for (const QString &column : legacyColumns(table, version)) {
            // The column's kind and CHECK come from the declared schema, not from the old version,
            // so each name legacyColumns returns must also be declared there for this dereference
            // to be valid.
            const schema::ColumnDescriptor &c = *declared.column(column);
            // The id comes from the plan rather than from filler, because other rows' overrides
            // refer to it by number.
            SqlValue value = column == QLatin1String("id") ? SqlValue{plan.id} : fillerValue(declared, c, serial);
            // There is no early exit, so if a plan named a column twice, the last value would win.
            for (const ColumnValue &o : plan.overrides) {
                if (o.column == column)
                    value = o.value;
            }
            row.values.append({column, value});
        }
        rows.append(row);
    }
    return rows;
}

// Midnight in the machine's own time zone, as seconds since the epoch, so results differ between
// machines. One hour ahead of UTC, 1 January 2024 gives 1704063600, which is 23:00 on 31 December
// in UTC.
qint64 localMidnight(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0)).toSecsSinceEpoch();
}

} // namespace korvik::database::testing
