#pragma once

// Written by generate_rows.py from its table list: change the list there, not this file.

#include "core/database/rows/row_support.h"
#include "core/database/sql_value.h"
#include "core/time/date_time.h"

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace korvik::database {

struct InvoiceAuditEntriesCompanion;

// One row of `invoice_audit_entries`: one recorded change of a document. A plain value: fields in
// CREATE order, a std::optional exactly where the column is nullable; stored codes stay text, so
// every stored value round-trips unchanged.
struct InvoiceAuditEntry
{
    qint64 id = 0;
    qint64 invoiceId = 0;
    QString action;
    QString oldValues;
    QString newValues;
    DateTime changedAt;

    static constexpr const char *tableName = "invoice_audit_entries";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static InvoiceAuditEntry fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static InvoiceAuditEntry fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    InvoiceAuditEntriesCompanion toCompanion(bool nullToAbsent = false) const;
    // "InvoiceAuditEntry(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const InvoiceAuditEntry &, const InvoiceAuditEntry &) = default;
};

std::size_t qHash(const InvoiceAuditEntry &row, std::size_t seed = 0);

// The insert and partial-update record of `invoice_audit_entries`: every field absent unless given.
struct InvoiceAuditEntriesCompanion
{
    Value<qint64> id{};
    Value<qint64> invoiceId{};
    Value<QString> action{};
    Value<QString> oldValues{};
    Value<QString> newValues{};
    Value<DateTime> changedAt{};

    // The insert form: the required columns as plain values and the options as given; id always
    // absent, so the database fills them.
    static InvoiceAuditEntriesCompanion insert(qint64 invoiceId, QString action, QString oldValues, QString newValues,
                                               DateTime changedAt);

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const InvoiceAuditEntriesCompanion &, const InvoiceAuditEntriesCompanion &) = default;
};

} // namespace korvik::database
