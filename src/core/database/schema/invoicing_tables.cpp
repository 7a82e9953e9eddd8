// Declarations of the invoicing tables: documents, their items, incoming documents,
// payments, advance allocations, the audit trail and the SEF sync ledger.
#include "core/database/schema/column_shorthands.h"
#include "core/database/schema/workspace_schema.h"

namespace korvik::database::schema {

using namespace shorthands;

// An insert must supply company_id and the issue, supply and due dates; everything else is
// nullable, defaulted or generated. A draft can therefore be saved before it has a client or a
// number. A NULL client_id passes the foreign key, while a non-NULL one must match a client when
// enforcement is on. The issuer and client text columns belong to the invoice itself, so editing
// the company or client row does not change them. source_proforma_id has no foreign key here, so a
// reader must cope with an id that finds no row.
const TableDescriptor &invoicesTable()
{
    // The discount check includes both ends: a basis point is a hundredth of a percent, so 250
    // means 2.5% and 10000 means 100%, while -1 and 10001 are refused. The default has to lie
    // inside the range, since SQLite checks defaulted values too.
    static const TableDescriptor table(
        QStringLiteral("invoices"), QStringLiteral("Invoice"), QStringLiteral("InvoicesCompanion"),
        {
            optInt("source_proforma_id"),
            intDefault("fixed_discount_rsd_minor", 0),
            textDefault("source", "local_created"),
            optText("sef_import_environment"),
            optText("sef_original_xml_base64"),
            optText("sef_import_metadata_json"),
            optDate("advance_received_at"),
            intDefault("simple_discount_basis_points", 0)
                .withCheck(QStringLiteral("simple_discount_basis_points BETWEEN 0 AND 10000")),
            textDefault("turnover_kind", "service"),
            optText("description_json"),
            optDate("proforma_valid_until"),
            id(),
            reqInt("company_id"),
            optInt("client_id"),
            optInt("invoice_number"),
            optInt("invoice_year"),
            optText("display_number"),
            flag("is_historical", false),
            textDefault("status", "draft"),
            textDefault("invoice_type", "detailed"),
            textDefault("currency", "RSD"),
            textDefault("market", "domestic"),
            textDefault("document_kind", "invoice"),
            textDefault("language", "sr"),
            intDefault("exchange_rate_scaled", 1000000),
            optDate("exchange_rate_date"),
            textDefault("exchange_rate_source", "domestic"),
            intDefault("accounting_amount_rsd_minor", 0),
            flag("include_in_annual_limit", true),
            flag("include_in_rolling_limit", true),
            reqDate("issue_date"),
            reqDate("supply_date"),
            reqDate("due_date"),
            intDefault("due_days", 15),
            textDefault("payment_terms", "15 dana"),
            optText("issue_place"),
            optText("payment_account"),
            optText("payment_iban"),
            optText("payment_swift_bic"),
            optText("payment_bank_name"),
            optText("responsible_person"),
            optText("issuer_name"),
            optText("issuer_address"),
            optText("issuer_city"),
            optText("issuer_postal_code"),
            optText("issuer_tax_id"),
            optText("issuer_registration_number"),
            optText("issuer_phone"),
            optText("issuer_email"),
            optText("client_name"),
            optText("client_address"),
            optText("client_city"),
            optText("client_postal_code"),
            optText("client_tax_id"),
            optText("client_registration_number"),
            optText("client_country"),
            optText("client_email"),
            optText("sef_tax_category"),
            optText("sef_tax_exemption_reason_code"),
            optText("sef_order_reference"),
            optInt("sef_invoice_id"),
            optInt("sef_sales_invoice_id"),
            optInt("sef_purchase_invoice_id"),
            optText("sef_request_id"),
            optText("sef_status"),
            optText("sef_remote_status"),
            optText("sef_storno_state"),
            optText("sef_attachments_json"),
            optText("sef_attachment_snapshot_json"),
            optDate("sef_storno_attempt_at"),
            optDate("sef_storno_confirmed_at"),
            optDate("sef_status_checked_at"),
            optText("sef_last_error"),
            optDate("sef_last_synced_at"),
            optDate("sef_last_attempt_at"),
            optText("note"),
            intDefault("total_amount_minor", 0),
            flag("is_locked", false),
            optDate("sent_at"),
            optDate("paid_at"),
            optDate("cancelled_at"),
            optDate("emailed_at"),
            optText("emailed_to"),
            now("created_at"),
            now("updated_at"),
        },
        {},
        {
            QStringLiteral("FOREIGN KEY (company_id) REFERENCES companies (id)"),
            QStringLiteral("FOREIGN KEY (client_id) REFERENCES clients (id)"),
        });
    return table;
}

// Requires invoice_id, description, unit_price_minor and total_amount_minor on insert. The total
// is stored, not computed by the database, so code that changes quantity, price or discount must
// write the new total as well. sort_order defaults to 0, which means items saved without it tie,
// and a query needs a second sort column for a stable order. The check expression repeats the
// column name as text, so a rename has to change both places.
const TableDescriptor &invoiceItemsTable()
{
    static const TableDescriptor table(QStringLiteral("invoice_items"), QStringLiteral("InvoiceItem"),
                                       QStringLiteral("InvoiceItemsCompanion"),
                                       {
                                           optText("turnover_kind"),
                                           intDefault("discount_basis_points", 0)
                                               .withCheck(QStringLiteral("discount_basis_points BETWEEN 0 AND 10000")),
                                           optText("description_json"),
                                           id(),
                                           reqInt("invoice_id"),
                                           reqText("description"),
                                           intDefault("quantity_milli", 1000),
                                           optText("unit"),
                                           optText("sef_unit_code"),
                                           optText("sef_tax_category"),
                                           optText("sef_tax_exemption_reason_code"),
                                           reqInt("unit_price_minor"),
                                           optInt("unit_price_ten_thousandths"),
                                           reqInt("total_amount_minor"),
                                           intDefault("sort_order", 0),
                                       });
    return table;
}

// Keeps supplier_name as required text beside supplier_id, so the document still shows a name if
// the supplier row changes later. Unlike in the invoices table, supply_date may be NULL.
// payment_status starts as 'unpaid' and has no CHECK, so SQLite accepts any text and the writing
// code has to keep to the known codes.
const TableDescriptor &incomingInvoicesTable()
{
    static const TableDescriptor table(QStringLiteral("incoming_invoices"), QStringLiteral("IncomingInvoice"),
                                       QStringLiteral("IncomingInvoicesCompanion"),
                                       {
                                           id(),
                                           reqInt("company_id"),
                                           reqInt("supplier_id"),
                                           reqText("supplier_name"),
                                           optText("supplier_tax_id"),
                                           reqText("supplier_number"),
                                           reqDate("issue_date"),
                                           optDate("supply_date"),
                                           reqDate("due_date"),
                                           textDefault("currency", "RSD"),
                                           reqInt("total_amount_minor"),
                                           textDefault("payment_status", "unpaid"),
                                           optText("note"),
                                           now("created_at"),
                                           now("updated_at"),
                                       });
    return table;
}

// invoice_id is not unique, so one invoice can have several payments and the amount paid is their
// sum. paid_on may be NULL, while created_at records when the row was inserted; a report by
// payment date must not use one for the other.
const TableDescriptor &paymentsTable()
{
    static const TableDescriptor table(QStringLiteral("payments"), QStringLiteral("Payment"),
                                       QStringLiteral("PaymentsCompanion"),
                                       {
                                           id(),
                                           reqInt("invoice_id"),
                                           optDate("paid_on"),
                                           reqInt("amount_minor"),
                                           textDefault("method", "bank_transfer"),
                                           optText("note"),
                                           now("created_at"),
                                       });
    return table;
}

// Refuses a zero or negative amount, an invoice allocated to itself and a second row for the same
// ordered pair. The UNIQUE rule ignores released_at: once advance 3 has been applied to final
// invoice 5 and released, the old row still holds the pair (5, 3), so applying it again means
// updating that row, not inserting another. created_at has no "now" default here, and the caller
// must pass it.
const TableDescriptor &invoiceAdvanceAllocationsTable()
{
    static const TableDescriptor table(
        QStringLiteral("invoice_advance_allocations"), QStringLiteral("InvoiceAdvanceAllocation"),
        QStringLiteral("InvoiceAdvanceAllocationsCompanion"),
        {
            id(),
            reqInt("final_invoice_id"),
            reqInt("advance_invoice_id"),
            reqInt("applied_amount_minor").withCheck(QStringLiteral("applied_amount_minor > 0")),
            reqDate("created_at"),
            optDate("released_at"),
        },
        {},
        {
            QStringLiteral("CHECK (final_invoice_id <> advance_invoice_id)"),
            QStringLiteral("UNIQUE (final_invoice_id, advance_invoice_id)"),
        });
    return table;
}

// Both old_values and new_values are NOT NULL, so an entry with nothing to show on one side still
// needs some text there. changed_at is also left to the caller. With foreign keys enforced, the
// invoice must exist before its first entry, and deleting it is refused while entries remain,
// because the key names no delete action.
const TableDescriptor &invoiceAuditEntriesTable()
{
    static const TableDescriptor table(QStringLiteral("invoice_audit_entries"), QStringLiteral("InvoiceAuditEntry"),
                                       QStringLiteral("InvoiceAuditEntriesCompanion"),
                                       {
                                           id(),
                                           reqInt("invoice_id"),
                                           reqText("action"),
                                           reqText("old_values"),
                                           reqText("new_values"),
                                           reqDate("changed_at"),
                                       },
                                       {}, {QStringLiteral("FOREIGN KEY (invoice_id) REFERENCES invoices (id)")});
    // The empty braces before the foreign key hold the place of the column-name list; without them
    // the key text would be passed as that list.
    return table;
}

// Every column must be supplied on insert, and there is no generated id. The custom text for
// environment replaces the clauses that reqText would give, so it has to repeat NOT NULL itself:
// isNotNull searches for those words, and without them the column would become nullable and
// optional on insert. The comparison is case-sensitive, so 'demo' is accepted and 'Demo' is
// refused. A further environment would need a changed CHECK, which SQLite does not apply to a
// table that already exists.
const TableDescriptor &sefSyncLedgersTable()
{
    static const TableDescriptor table(
        QStringLiteral("sef_sync_ledgers"), QStringLiteral("SefSyncLedger"), QStringLiteral("SefSyncLedgersCompanion"),
        {
            reqInt("company_id"),
            reqText("environment")
                .withCustomDefinition(QStringLiteral("NOT NULL CHECK (environment IN ('demo', 'production'))")),
            reqText("supplier_tax_id"),
            reqText("documents_json"),
            reqDate("history_from"),
            reqDate("completed_through"),
            reqDate("checked_at"),
        },
        {QStringLiteral("company_id"), QStringLiteral("environment")});
    return table;
}

} // namespace korvik::database::schema
