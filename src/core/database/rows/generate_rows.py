#!/usr/bin/env python3
"""Writes the row type and companion of every workspace table (one .h/.cpp pair per table).

The columns below are the single list of each table's fields in CREATE order; the generated
sources only name them and forward to the shared templates of row_codec.h. Run it after
changing a table here:  python3 src/core/database/rows/generate_rows.py
With --output FOLDER it writes there instead (the test that compares a fresh run with the
committed sources does so); the repository's .clang-format is used either way.
"""

import argparse
import os
import re
import subprocess
import textwrap

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.normpath(os.path.join(HERE, "..", "..", "..", ".."))

CPP_TYPES = {"int": "qint64", "text": "QString", "bool": "bool", "datetime": "DateTime"}


class Table:
    def __init__(self, sql, row, columns, insert=None, optional=(), fixed=None, from_json=True,
                 extra=None, purpose=""):
        self.sql = sql
        self.row = row
        self.companion = camel(sql, upper=True) + "Companion"
        self.file = snake(row)
        self.columns = []
        for spec in columns.split():
            name, kind = spec.split(":")
            nullable = kind.endswith("?")
            kind = kind.rstrip("?")
            self.columns.append((name, camel(name), kind, nullable))
        # insert: None = no insert form; else the required fields (column order is checked).
        self.insert = insert
        self.fixed = fixed or {}
        if optional == "*":
            # every field that is neither required nor fixed
            optional = [c[1] for c in self.columns if c[1] not in (insert or []) and c[1] not in self.fixed]
        self.optional = list(optional)
        self.from_json = from_json
        self.extra = extra
        self.purpose = purpose
        fields = [c[1] for c in self.columns]
        for name in (insert or []) + self.optional + list(self.fixed):
            assert name in fields, (sql, name)
        if insert:
            assert insert == [f for f in fields if f in insert], (sql, "required out of column order")
            self.optional = [f for f in fields if f in self.optional]

    def column(self, field):
        return next(c for c in self.columns if c[1] == field)


def camel(sql, upper=False):
    parts = sql.split("_")
    out = parts[0] + "".join(p[:1].upper() + p[1:] for p in parts[1:])
    return out[:1].upper() + out[1:] if upper else out


def snake(name):
    return re.sub(r"(?<!^)(?=[A-Z])", "_", name).lower()


def cpp_type(kind, nullable):
    t = CPP_TYPES[kind]
    return f"std::optional<{t}>" if nullable else t


def member_default(kind, nullable):
    if nullable:
        return ""
    return {"int": " = 0", "bool": " = false"}.get(kind, "")


def param_type(kind):
    return {"int": "qint64", "bool": "bool"}.get(kind, CPP_TYPES[kind])


TABLES = [
    Table("catalog_items", "CatalogItem",
          "id:int kind:text name:text description:text? unit:text? price_minor:int? currency:text",
          insert=["kind", "name"], optional=["description", "unit", "priceMinor", "currency"],
          purpose="the trader's catalog of services and goods"),
    Table("companies", "Company",
          "default_turnover_kind:text reminder_settings_json:text? id:int name:text tax_id:text? "
          "registration_number:text? address:text? city:text? postal_code:text? sef_default_tax_category:text? "
          "sef_default_tax_exemption_reason_code:text? phone:text? email:text? activity_code:text? "
          "bank_account:text? setup_completed:bool next_invoice_number:int invoice_number_year:int? "
          "invoice_number_prefix:text invoice_number_digits:int invoice_year_digits:int "
          "invoice_prefix_separator:text invoice_year_separator:text invoice_number_order:text "
          "invoice_separator1:text invoice_separator2:text next_kpo_number:int kpo_sort_order:text "
          "block_invoice_limit_exceeding:bool annual_turnover_limit_minor:int rolling_turnover_limit_minor:int "
          "annual_limit_behavior:text rolling_limit_behavior:text default_currency:text default_invoice_type:text "
          "default_due_days:int default_payment_terms:text issue_place:text? default_invoice_notes:text "
          "responsible_person:text? logo_path:text? created_at:datetime updated_at:datetime",
          insert=[], optional=[],
          purpose="the single business row of a workspace with every business setting"),
    Table("clients", "Client",
          "partner_role:text id:int name:text tax_id:text? registration_number:text? address:text? city:text? "
          "postal_code:text? email:text? representative:text? phone:text? market:text country:text? "
          "created_at:datetime updated_at:datetime",
          insert=["name"],
          optional=["partnerRole", "id", "taxId", "registrationNumber", "address", "city", "postalCode", "email",
                    "representative", "phone", "market", "country", "createdAt", "updatedAt"],
          purpose="a business partner: customer, supplier or both"),
    Table("bank_accounts", "BankAccount",
          "id:int company_id:int label:text account_number:text currency:text? is_default:bool iban:text? "
          "swift_bic:text? bank_name:text? created_at:datetime updated_at:datetime",
          insert=["companyId", "label", "accountNumber"],
          optional=["currency", "isDefault", "iban", "swiftBic", "bankName", "updatedAt"],
          purpose="one of the trader's own bank accounts"),
    Table("invoices", "Invoice",
          "source_proforma_id:int? fixed_discount_rsd_minor:int source:text sef_import_environment:text? "
          "sef_original_xml_base64:text? sef_import_metadata_json:text? advance_received_at:datetime? "
          "simple_discount_basis_points:int turnover_kind:text description_json:text? "
          "proforma_valid_until:datetime? id:int company_id:int client_id:int? invoice_number:int? "
          "invoice_year:int? display_number:text? is_historical:bool status:text invoice_type:text currency:text "
          "market:text document_kind:text language:text exchange_rate_scaled:int exchange_rate_date:datetime? "
          "exchange_rate_source:text accounting_amount_rsd_minor:int include_in_annual_limit:bool "
          "include_in_rolling_limit:bool issue_date:datetime supply_date:datetime due_date:datetime due_days:int "
          "payment_terms:text issue_place:text? payment_account:text? payment_iban:text? payment_swift_bic:text? "
          "payment_bank_name:text? responsible_person:text? issuer_name:text? issuer_address:text? "
          "issuer_city:text? issuer_postal_code:text? issuer_tax_id:text? issuer_registration_number:text? "
          "issuer_phone:text? issuer_email:text? client_name:text? client_address:text? client_city:text? "
          "client_postal_code:text? client_tax_id:text? client_registration_number:text? client_country:text? "
          "client_email:text? sef_tax_category:text? sef_tax_exemption_reason_code:text? "
          "sef_order_reference:text? sef_invoice_id:int? sef_sales_invoice_id:int? sef_purchase_invoice_id:int? "
          "sef_request_id:text? sef_status:text? sef_remote_status:text? sef_storno_state:text? "
          "sef_attachments_json:text? sef_attachment_snapshot_json:text? sef_storno_attempt_at:datetime? "
          "sef_storno_confirmed_at:datetime? sef_status_checked_at:datetime? sef_last_error:text? "
          "sef_last_synced_at:datetime? sef_last_attempt_at:datetime? note:text? total_amount_minor:int "
          "is_locked:bool sent_at:datetime? paid_at:datetime? cancelled_at:datetime? emailed_at:datetime? "
          "emailed_to:text? created_at:datetime updated_at:datetime",
          insert=["companyId", "issueDate", "supplyDate", "dueDate"], optional="*", fixed={"dueDays": "0"},
          purpose="an invoice, pro-forma or advance invoice, local, historical or imported from SEF"),
    Table("invoice_items", "InvoiceItem",
          "turnover_kind:text? discount_basis_points:int description_json:text? id:int invoice_id:int "
          "description:text quantity_milli:int unit:text? sef_unit_code:text? sef_tax_category:text? "
          "sef_tax_exemption_reason_code:text? unit_price_minor:int unit_price_ten_thousandths:int? "
          "total_amount_minor:int sort_order:int",
          insert=["invoiceId", "description", "unitPriceMinor", "totalAmountMinor"],
          optional=["turnoverKind", "discountBasisPoints", "descriptionJson", "quantityMilli", "unit", "sefUnitCode",
                    "sefTaxCategory", "sefTaxExemptionReasonCode", "unitPriceTenThousandths", "sortOrder"],
          purpose="one line of a document"),
    Table("incoming_invoices", "IncomingInvoice",
          "id:int company_id:int supplier_id:int supplier_name:text supplier_tax_id:text? supplier_number:text "
          "issue_date:datetime supply_date:datetime? due_date:datetime currency:text total_amount_minor:int "
          "payment_status:text note:text? created_at:datetime updated_at:datetime",
          insert=None,
          purpose="a document received from a supplier"),
    Table("kpo_entries", "KpoEntry",
          "product_amount_minor:int? id:int invoice_id:int entry_number:int entry_date:datetime "
          "document_number:text description:text amount_minor:int is_voided:bool voided_at:datetime? "
          "created_at:datetime updated_at:datetime",
          insert=["invoiceId", "entryNumber", "entryDate", "documentNumber", "description", "amountMinor"],
          optional=["productAmountMinor"],
          purpose="the turnover-book (KPO) entry of one issued invoice"),
    Table("payments", "Payment",
          "id:int invoice_id:int paid_on:datetime? amount_minor:int method:text note:text? created_at:datetime",
          insert=["invoiceId", "amountMinor"], optional=["paidOn", "method", "note"],
          purpose="one payment received for a document"),
    Table("invoice_advance_allocations", "InvoiceAdvanceAllocation",
          "id:int final_invoice_id:int advance_invoice_id:int applied_amount_minor:int created_at:datetime "
          "released_at:datetime?",
          insert=["finalInvoiceId", "advanceInvoiceId", "appliedAmountMinor", "createdAt"], optional=["releasedAt"],
          purpose="the part of an advance invoice applied to a final invoice"),
    Table("invoice_audit_entries", "InvoiceAuditEntry",
          "id:int invoice_id:int action:text old_values:text new_values:text changed_at:datetime",
          insert=["invoiceId", "action", "oldValues", "newValues", "changedAt"],
          purpose="one recorded change of a document"),
    Table("tax_obligations", "TaxObligation",
          "schedule_json:text? id:int name:text recurrence_type:text active:bool valid_from:datetime "
          "annual_due_month:int? annual_due_day:int? one_time_due_date:datetime? created_at:datetime "
          "updated_at:datetime",
          insert=["name", "recurrenceType", "validFrom"],
          optional=["scheduleJson", "annualDueMonth", "annualDueDay", "oneTimeDueDate", "createdAt", "updatedAt"],
          purpose="one tax obligation of the trader"),
    Table("tax_decisions", "TaxDecision",
          "id:int obligation_id:int decision_year:int amount_minor:int recipient:text recipient_account:text "
          "payment_code:text model:text purpose_template:text effective_from:datetime entered_at:datetime "
          "created_at:datetime",
          insert=["obligationId", "decisionYear", "amountMinor", "recipient", "recipientAccount", "paymentCode",
                  "model", "purposeTemplate", "effectiveFrom", "enteredAt"],
          optional=["createdAt"],
          purpose="one tax decision (assessment) of an obligation"),
    Table("tax_references", "TaxReference",
          "id:int decision_id:int reference_year:int reference_number:text",
          insert=["decisionId", "referenceYear", "referenceNumber"], optional=["id"],
          purpose="the payment reference of a tax decision in one year"),
    Table("tax_periods", "TaxPeriod",
          "payment_note:text? id:int obligation_id:int obligation_year:int obligation_month:int period_label:text "
          "due_date:datetime original_assessed_amount_minor:int assessed_amount_minor:int payer:text? "
          "recipient:text recipient_account:text payment_code:text model:text reference_number:text? "
          "purpose:text qr_payload:text? status:text paid_date:datetime? paid_amount_minor:int? "
          "correction_type:text? difference_amount_minor:int? correction_qr_payload:text? correction_paid:bool "
          "correction_paid_date:datetime? correction_paid_amount_minor:int? created_at:datetime "
          "updated_at:datetime",
          insert=["obligationId", "obligationYear", "periodLabel", "dueDate", "originalAssessedAmountMinor",
                  "assessedAmountMinor", "recipient", "recipientAccount", "paymentCode", "model", "purpose"],
          optional=["obligationMonth", "payer", "referenceNumber", "qrPayload", "createdAt", "updatedAt"],
          purpose="one payment period of a tax obligation"),
    Table("backup_preferences", "BackupPreference",
          "id:int storage_mode:text selected_provider:text? connection_status:text "
          "last_successful_backup_at:datetime? backup_pending:bool last_backup_error:text? updated_at:datetime",
          insert=[], optional="*", from_json=False,
          purpose="how the workspace wants its data backed up, and the state of the cloud backup"),
    Table("sef_sync_ledgers", "SefSyncLedger",
          "company_id:int environment:text supplier_tax_id:text documents_json:text history_from:datetime "
          "completed_through:datetime checked_at:datetime",
          insert=["companyId", "environment", "supplierTaxId", "documentsJson", "historyFrom", "completedThrough",
                  "checkedAt"],
          extra="rowid",
          purpose="the ledger of the incremental SEF history sync of one company and environment"),
]

HEADER_NOTE = "// Written by generate_rows.py from its table list: change the list there, not this file.\n"


def header(t):
    out = ["#pragma once", "", HEADER_NOTE.rstrip(), "",
           '#include "core/database/rows/row_support.h"',
           '#include "core/database/sql_value.h"',
           '#include "core/time/date_time.h"', "",
           "#include <nlohmann/json_fwd.hpp>", "",
           "#include <QList>", "#include <QString>", "",
           "#include <cstddef>", "#include <optional>", "",
           "namespace korvik::database {", "",
           f"struct {t.companion};", "",
           ] + comment(f"One row of `{t.sql}`: {t.purpose}. A plain value: fields in CREATE order, a "
                       "std::optional exactly where the column is nullable; stored codes stay text, so every "
                       "stored value round-trips unchanged.") + [
           f"struct {t.row}", "{"]
    for sql, field, kind, nullable in t.columns:
        out.append(f"    {cpp_type(kind, nullable)} {field}{member_default(kind, nullable)};")
    out.append("")
    out.append(f"    static constexpr const char *tableName = \"{t.sql}\";")
    out.append("")
    if t.from_json:
        out.append("    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or")
        out.append("    // mistyped value of a non-null field throws TypeError, an unreadable date-time")
        out.append("    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.")
        out.append(f"    static {t.row} fromJson(const nlohmann::ordered_json &json);")
    out.append("    // Reads a result row by column name, under \"prefix.column\" when a prefix is given.")
    out.append(f"    static {t.row} fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());")
    out.append("")
    out.append("    // One key per column in column order, every key written, null as JSON null.")
    out.append("    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;")
    out.append("    // The columns to write; null nullable fields are left out.")
    out.append("    QList<ColumnValue> toColumns() const;")
    if t.from_json:
        out.append("    // Every field present (a null as a present null) unless nullToAbsent is set.")
        out.append(f"    {t.companion} toCompanion(bool nullToAbsent = false) const;")
    if t.row == "Invoice":
        out.append("    // The invoice row's one copy operation (copyWith): the same row with status \"paid\",")
        out.append("    // every other field unchanged. The status badges build from it the extra \"paid\"")
        out.append("    // badge of a cancelled document that has a paid date.")
        out.append("    Invoice copyAsPaid() const;")
    if t.row == "KpoEntry":
        out.append("    // The same entry under another entry date (the book shows each entry under the")
        out.append("    // current issue date of its invoice).")
        out.append("    KpoEntry copyWith(DateTime newEntryDate) const;")
    out.append(f"    // \"{t.row}(field: value, ...)\" in column order, null as \"null\".")
    out.append("    QString toString() const;")
    out.append("")
    out.append(f"    friend bool operator==(const {t.row} &, const {t.row} &) = default;")
    out.append("};")
    out.append("")
    out.append(f"std::size_t qHash(const {t.row} &row, std::size_t seed = 0);")
    out.append("")
    # companion
    if t.insert is not None and t.optional:
        # Outside the companion: a nested struct with member initializers cannot be the
        # default argument of a function of its enclosing class.
        out.append(f"// The fields that {t.companion}::insert may be given besides its required values.")
        out.append(f"struct {t.companion}InsertOptions")
        out.append("{")
        for f in t.optional:
            _, _, kind, nullable = t.column(f)
            out.append(f"    Value<{cpp_type(kind, nullable)}> {f}{{}};")
        out.append("};")
        out.append("")
    out.append(f"// The insert and partial-update record of `{t.sql}`: every field absent unless given.")
    out.append(f"struct {t.companion}")
    out.append("{")
    for sql, field, kind, nullable in t.columns:
        out.append(f"    Value<{cpp_type(kind, nullable)}> {field}{{}};")
    if t.extra:
        out.append(f"    // SQLite's row id; never set by the program and never written.")
        out.append(f"    Value<qint64> {t.extra}{{}};")
    out.append("")
    if t.insert is not None:
        if t.optional:
            out.append(f"    using InsertOptions = {t.companion}InsertOptions;")
            out.append("")
        params = []
        for f in t.insert:
            _, _, kind, _ = t.column(f)
            params.append(f"{param_type(kind)} {f}")
        if t.optional:
            params.append("InsertOptions options = {}")
        doc = insert_doc(t)
        out.extend("    " + line for line in doc)
        out.append(f"    static {t.companion} insert({', '.join(params)});")
        out.append("")
    out.append("    // The present fields in column order; a present null becomes SQL NULL.")
    out.append("    QList<ColumnValue> toColumns() const;")
    out.append("    QString toString() const;")
    out.append("")
    out.append(f"    friend bool operator==(const {t.companion} &, const {t.companion} &) = default;")
    out.append("};")
    out.append("")
    out.append("} // namespace korvik::database")
    return "\n".join(out) + "\n"


def comment(text, indent=""):
    return [indent + "// " + line for line in textwrap.wrap(text, 96 - len(indent), break_on_hyphens=False)]


def insert_doc(t):
    lines = []
    if not t.insert and not t.optional:
        lines.append("// The insert form: every field absent, so the row is made of column defaults.")
    elif t.insert:
        text = "The insert form: the required columns as plain values and the options as given"
        absent = [c[1] for c in t.columns if c[1] not in t.insert and c[1] not in t.optional and c[1] not in t.fixed]
        if t.fixed:
            fixed = ", ".join(f"{k} = {v}" for k, v in t.fixed.items())
            text += f"; always {fixed} (the column default never applies to rows made here)"
        if absent:
            text += f"; {', '.join(absent)} always absent, so the database fills them"
        lines.extend(comment(text + "."))
    else:
        lines.append("// The insert form: no field is required; only the options given are present.")
    return lines


def source(t):
    out = [f'#include "core/database/rows/{t.file}.h"', "",
           '#include "core/database/rows/row_codec.h"', "",
           "namespace korvik::database {", "",
           "namespace {", "",
           f"using R = {t.row};", f"using C = {t.companion};", "",
           "const auto &fields()", "{", "    static const auto list = std::make_tuple("]
    items = []
    for sql, field, kind, nullable in t.columns:
        items.append(f'        rowcodec::field("{field}", "{sql}", &R::{field}, &C::{field})')
    out.append(",\n".join(items) + ");")
    out.append("    return list;")
    out.append("}")
    out.append("")
    out.append("} // namespace")
    out.append("")
    if t.from_json:
        out.append(f"{t.row} {t.row}::fromJson(const nlohmann::ordered_json &json)")
        out.append("{")
        out.append(f"    return rowcodec::fromJson<R>(json, fields(), \"{t.row}\");")
        out.append("}")
        out.append("")
    out.append(f"{t.row} {t.row}::fromSqlRow(const SqlRow &row, const QString &tablePrefix)")
    out.append("{")
    out.append("    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());")
    out.append("}")
    out.append("")
    out.append(f"nlohmann::ordered_json {t.row}::toJson(ValueSerializer serializer) const")
    out.append("{")
    out.append("    return rowcodec::toJson(*this, fields(), serializer);")
    out.append("}")
    out.append("")
    out.append(f"QList<ColumnValue> {t.row}::toColumns() const")
    out.append("{")
    out.append("    return rowcodec::rowColumns(*this, fields());")
    out.append("}")
    out.append("")
    if t.from_json:
        out.append(f"{t.companion} {t.row}::toCompanion(bool nullToAbsent) const")
        out.append("{")
        out.append("    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);")
        out.append("}")
        out.append("")
    if t.row == "Invoice":
        out.append("Invoice Invoice::copyAsPaid() const")
        out.append("{")
        out.append("    Invoice copy = *this;")
        out.append("    copy.status = QStringLiteral(\"paid\");")
        out.append("    return copy;")
        out.append("}")
        out.append("")
    if t.row == "KpoEntry":
        out.append("KpoEntry KpoEntry::copyWith(DateTime newEntryDate) const")
        out.append("{")
        out.append("    KpoEntry copy = *this;")
        out.append("    copy.entryDate = newEntryDate;")
        out.append("    return copy;")
        out.append("}")
        out.append("")
    out.append(f"QString {t.row}::toString() const")
    out.append("{")
    out.append(f"    return rowcodec::rowText(\"{t.row}\", *this, fields());")
    out.append("}")
    out.append("")
    out.append(f"std::size_t qHash(const {t.row} &row, std::size_t seed)")
    out.append("{")
    out.append("    return rowcodec::rowHash(row, fields(), seed);")
    out.append("}")
    out.append("")
    if t.insert is not None:
        params = []
        for f in t.insert:
            _, _, kind, _ = t.column(f)
            params.append(f"{param_type(kind)} {f}")
        if t.optional:
            params.append("InsertOptions options")
        out.append(f"{t.companion} {t.companion}::insert({', '.join(params)})")
        out.append("{")
        out.append(f"    {t.companion} companion;")
        for f in t.insert:
            _, _, kind, _ = t.column(f)
            move = f"std::move({f})" if kind in ("text",) else f
            out.append(f"    companion.{f} = {move};")
        for f, v in t.fixed.items():
            out.append(f"    companion.{f} = qint64({v});")
        for f in t.optional:
            out.append(f"    companion.{f} = std::move(options.{f});")
        out.append("    return companion;")
        out.append("}")
        out.append("")
    out.append(f"QList<ColumnValue> {t.companion}::toColumns() const")
    out.append("{")
    out.append("    return rowcodec::companionColumns(*this, fields());")
    out.append("}")
    out.append("")
    out.append(f"QString {t.companion}::toString() const")
    out.append("{")
    if t.extra:
        out.append(f"    return rowcodec::companionTextOpen(\"{t.companion}\", *this, fields()) +")
        out.append(f"           QStringLiteral(\", {t.extra}: \") +")
        out.append(f"           ({t.extra}.isPresent() ? QString(QStringLiteral(\"Value(\") + QString::number({t.extra}.value()) + u')')")
        out.append(f"                              : QStringLiteral(\"Value.absent()\")) +")
        out.append("           u')';")
    else:
        out.append(f"    return rowcodec::companionText(\"{t.companion}\", *this, fields());")
    out.append("}")
    out.append("")
    out.append("} // namespace korvik::database")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default=HERE, help="folder to write the sources to (default: this one)")
    parser.add_argument("--clang-format", default="clang-format", dest="clang_format",
                        help="the clang-format program (version 14, as the repository's)")
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    for t in TABLES:
        with open(os.path.join(args.output, t.file + ".h"), "w") as f:
            f.write(header(t))
        with open(os.path.join(args.output, t.file + ".cpp"), "w") as f:
            f.write(source(t))
    files = [os.path.join(args.output, t.file + ext) for t in TABLES for ext in (".h", ".cpp")]
    # Named outright: an output folder outside the tree has no .clang-format above it.
    style = "--style=file:" + os.path.join(REPOSITORY, ".clang-format")
    subprocess.run([args.clang_format, "-i", style] + files, check=True)
    print("\n".join(sorted(t.file for t in TABLES)))


if __name__ == "__main__":
    main()
