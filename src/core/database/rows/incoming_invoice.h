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

struct IncomingInvoicesCompanion;

// One row of `incoming_invoices`: a document received from a supplier. A plain value: fields in
// CREATE order, a std::optional exactly where the column is nullable; stored codes stay text, so
// every stored value round-trips unchanged.
struct IncomingInvoice
{
    qint64 id = 0;
    qint64 companyId = 0;
    qint64 supplierId = 0;
    QString supplierName;
    std::optional<QString> supplierTaxId;
    QString supplierNumber;
    DateTime issueDate;
    std::optional<DateTime> supplyDate;
    DateTime dueDate;
    QString currency;
    qint64 totalAmountMinor = 0;
    QString paymentStatus;
    std::optional<QString> note;
    DateTime createdAt;
    DateTime updatedAt;

    static constexpr const char *tableName = "incoming_invoices";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static IncomingInvoice fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static IncomingInvoice fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    IncomingInvoicesCompanion toCompanion(bool nullToAbsent = false) const;
    // "IncomingInvoice(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const IncomingInvoice &, const IncomingInvoice &) = default;
};

std::size_t qHash(const IncomingInvoice &row, std::size_t seed = 0);

// The insert and partial-update record of `incoming_invoices`: every field absent unless given.
struct IncomingInvoicesCompanion
{
    Value<qint64> id{};
    Value<qint64> companyId{};
    Value<qint64> supplierId{};
    Value<QString> supplierName{};
    Value<std::optional<QString>> supplierTaxId{};
    Value<QString> supplierNumber{};
    Value<DateTime> issueDate{};
    Value<std::optional<DateTime>> supplyDate{};
    Value<DateTime> dueDate{};
    Value<QString> currency{};
    Value<qint64> totalAmountMinor{};
    Value<QString> paymentStatus{};
    Value<std::optional<QString>> note{};
    Value<DateTime> createdAt{};
    Value<DateTime> updatedAt{};

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const IncomingInvoicesCompanion &, const IncomingInvoicesCompanion &) = default;
};

} // namespace korvik::database
