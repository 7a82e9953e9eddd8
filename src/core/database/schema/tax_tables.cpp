// Declarations of the turnover book and the tax tables.
#include "core/database/schema/column_shorthands.h"
#include "core/database/schema/workspace_schema.h"

namespace korvik::database::schema {

using namespace shorthands;

// The unique invoice_id allows one entry per invoice. Uniqueness of entry_number within a year is
// not declared here, because a table constraint cannot hold an expression; createIndexes adds it
// as an index. That index does not look at is_voided, so a voided entry keeps its number.
const TableDescriptor &kpoEntriesTable()
{
    // Built on the first call and shared by reference from then on. Since product_amount_minor is
    // declared first, it has position 0; take positions from indexOf instead of assuming them.
    static const TableDescriptor table(QStringLiteral("kpo_entries"), QStringLiteral("KpoEntry"),
                                       QStringLiteral("KpoEntriesCompanion"),
                                       {
                                           optInt("product_amount_minor"),
                                           id(),
                                           reqInt("invoice_id").unique(),
                                           reqInt("entry_number"),
                                           reqDate("entry_date"),
                                           reqText("document_number"),
                                           reqText("description"),
                                           reqInt("amount_minor"),
                                           boolean(QStringLiteral("is_voided"), false),
                                           optDate("voided_at"),
                                           now("created_at"),
                                           now("updated_at"),
                                       });
    return table;
}

// The monthly, daily and one-time due columns are all optional, and no constraint ties them to
// recurrence_type, so code that writes a row must keep them consistent.
const TableDescriptor &taxObligationsTable()
{
    static const TableDescriptor table(QStringLiteral("tax_obligations"), QStringLiteral("TaxObligation"),
                                       QStringLiteral("TaxObligationsCompanion"),
                                       {
                                           optText("schedule_json"),
                                           id(),
                                           reqText("name"),
                                           reqText("recurrence_type"),
                                           boolean(QStringLiteral("active"), true),
                                           reqDate("valid_from"),
                                           optInt("annual_due_month"),
                                           optInt("annual_due_day"),
                                           optDate("one_time_due_date"),
                                           now("created_at"),
                                           now("updated_at"),
                                       });
    return table;
}

// One obligation may have several decisions for the same year, as no constraint forbids it. The
// index on obligation_id, decision_year and entered_at lets them be read in order of entry.
const TableDescriptor &taxDecisionsTable()
{
    // The empty braces near the end stand for tablePrimaryKey; without them the foreign key text
    // would be taken as key columns.
    static const TableDescriptor table(
        QStringLiteral("tax_decisions"), QStringLiteral("TaxDecision"), QStringLiteral("TaxDecisionsCompanion"),
        {
            id(),
            reqInt("obligation_id"),
            reqInt("decision_year"),
            reqInt("amount_minor"),
            reqText("recipient"),
            reqText("recipient_account"),
            reqText("payment_code"),
            reqText("model"),
            reqText("purpose_template"),
            reqDate("effective_from"),
            reqDate("entered_at"),
            now("created_at"),
        },
        {}, {QStringLiteral("FOREIGN KEY (obligation_id) REFERENCES tax_obligations (id)")});
    return table;
}

// A decision has at most one reference per year: decision 3 can have rows for 2024 and 2025, but a
// second one for 2025 is refused. The constraint's own index starts with decision_id, so a search
// by year alone needs tax_references_year_idx.
const TableDescriptor &taxReferencesTable()
{
    static const TableDescriptor table(QStringLiteral("tax_references"), QStringLiteral("TaxReference"),
                                       QStringLiteral("TaxReferencesCompanion"),
                                       {
                                           id(),
                                           reqInt("decision_id"),
                                           reqInt("reference_year"),
                                           reqText("reference_number"),
                                       },
                                       {},
                                       {
                                           QStringLiteral("FOREIGN KEY (decision_id) REFERENCES tax_decisions (id)"),
                                           QStringLiteral("UNIQUE (decision_id, reference_year)"),
                                       });
    return table;
}

// Payment details are stored in the row itself, and there is no link to a decision. A later
// decision therefore leaves existing periods as they are until code rewrites them. The correction
// columns are separate from the paid ones, so recording a correction need not overwrite the first
// payment.
const TableDescriptor &taxPeriodsTable()
{
    // A month left out becomes 0 instead of NULL, which keeps the UNIQUE constraint effective,
    // because SQLite treats NULLs as distinct. Two rows for obligation 4 and year 2025 without a
    // month both become (4, 2025, 0), and the second is refused.
    static const TableDescriptor table(
        QStringLiteral("tax_periods"), QStringLiteral("TaxPeriod"), QStringLiteral("TaxPeriodsCompanion"),
        {
            optText("payment_note"),
            id(),
            reqInt("obligation_id"),
            reqInt("obligation_year"),
            integer(QStringLiteral("obligation_month")).withDefault(0),
            reqText("period_label"),
            reqDate("due_date"),
            reqInt("original_assessed_amount_minor"),
            reqInt("assessed_amount_minor"),
            optText("payer"),
            reqText("recipient"),
            reqText("recipient_account"),
            reqText("payment_code"),
            reqText("model"),
            optText("reference_number"),
            reqText("purpose"),
            optText("qr_payload"),
            text(QStringLiteral("status")).withDefault(QStringLiteral("unpaid")),
            optDate("paid_date"),
            optInt("paid_amount_minor"),
            optText("correction_type"),
            optInt("difference_amount_minor"),
            optText("correction_qr_payload"),
            boolean(QStringLiteral("correction_paid"), false),
            optDate("correction_paid_date"),
            optInt("correction_paid_amount_minor"),
            now("created_at"),
            now("updated_at"),
        },
        {},
        {
            QStringLiteral("FOREIGN KEY (obligation_id) REFERENCES tax_obligations (id)"),
            QStringLiteral("UNIQUE (obligation_id, obligation_year, obligation_month)"),
        });
    // A column added to this list appears in new workspaces only; CREATE TABLE IF NOT EXISTS
    // leaves an existing table unchanged, so that one needs its own migration.
    return table;
}

} // namespace korvik::database::schema
