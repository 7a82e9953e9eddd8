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

struct InvoiceItemsCompanion;

// One row of `invoice_items`: one line of a document. A plain value: fields in CREATE order, a
// std::optional exactly where the column is nullable; stored codes stay text, so every stored
// value round-trips unchanged.
struct InvoiceItem
{
    std::optional<QString> turnoverKind;
    qint64 discountBasisPoints = 0;
    std::optional<QString> descriptionJson;
    qint64 id = 0;
    qint64 invoiceId = 0;
    QString description;
    qint64 quantityMilli = 0;
    std::optional<QString> unit;
    std::optional<QString> sefUnitCode;
    std::optional<QString> sefTaxCategory;
    std::optional<QString> sefTaxExemptionReasonCode;
    qint64 unitPriceMinor = 0;
    std::optional<qint64> unitPriceTenThousandths;
    qint64 totalAmountMinor = 0;
    qint64 sortOrder = 0;

    static constexpr const char *tableName = "invoice_items";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static InvoiceItem fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static InvoiceItem fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    InvoiceItemsCompanion toCompanion(bool nullToAbsent = false) const;
    // "InvoiceItem(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const InvoiceItem &, const InvoiceItem &) = default;
};

std::size_t qHash(const InvoiceItem &row, std::size_t seed = 0);

// The fields that InvoiceItemsCompanion::insert may be given besides its required values.
struct InvoiceItemsCompanionInsertOptions
{
    Value<std::optional<QString>> turnoverKind{};
    Value<qint64> discountBasisPoints{};
    Value<std::optional<QString>> descriptionJson{};
    Value<qint64> quantityMilli{};
    Value<std::optional<QString>> unit{};
    Value<std::optional<QString>> sefUnitCode{};
    Value<std::optional<QString>> sefTaxCategory{};
    Value<std::optional<QString>> sefTaxExemptionReasonCode{};
    Value<std::optional<qint64>> unitPriceTenThousandths{};
    Value<qint64> sortOrder{};
};

// The insert and partial-update record of `invoice_items`: every field absent unless given.
struct InvoiceItemsCompanion
{
    Value<std::optional<QString>> turnoverKind{};
    Value<qint64> discountBasisPoints{};
    Value<std::optional<QString>> descriptionJson{};
    Value<qint64> id{};
    Value<qint64> invoiceId{};
    Value<QString> description{};
    Value<qint64> quantityMilli{};
    Value<std::optional<QString>> unit{};
    Value<std::optional<QString>> sefUnitCode{};
    Value<std::optional<QString>> sefTaxCategory{};
    Value<std::optional<QString>> sefTaxExemptionReasonCode{};
    Value<qint64> unitPriceMinor{};
    Value<std::optional<qint64>> unitPriceTenThousandths{};
    Value<qint64> totalAmountMinor{};
    Value<qint64> sortOrder{};

    using InsertOptions = InvoiceItemsCompanionInsertOptions;

    // The insert form: the required columns as plain values and the options as given; id always
    // absent, so the database fills them.
    static InvoiceItemsCompanion insert(qint64 invoiceId, QString description, qint64 unitPriceMinor,
                                        qint64 totalAmountMinor, InsertOptions options = {});

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const InvoiceItemsCompanion &, const InvoiceItemsCompanion &) = default;
};

} // namespace korvik::database
