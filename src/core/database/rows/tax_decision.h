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

struct TaxDecisionsCompanion;

// One row of `tax_decisions`: one tax decision (assessment) of an obligation. A plain value:
// fields in CREATE order, a std::optional exactly where the column is nullable; stored codes stay
// text, so every stored value round-trips unchanged.
struct TaxDecision
{
    qint64 id = 0;
    qint64 obligationId = 0;
    qint64 decisionYear = 0;
    qint64 amountMinor = 0;
    QString recipient;
    QString recipientAccount;
    QString paymentCode;
    QString model;
    QString purposeTemplate;
    DateTime effectiveFrom;
    DateTime enteredAt;
    DateTime createdAt;

    static constexpr const char *tableName = "tax_decisions";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static TaxDecision fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static TaxDecision fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    TaxDecisionsCompanion toCompanion(bool nullToAbsent = false) const;
    // "TaxDecision(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const TaxDecision &, const TaxDecision &) = default;
};

std::size_t qHash(const TaxDecision &row, std::size_t seed = 0);

// The fields that TaxDecisionsCompanion::insert may be given besides its required values.
struct TaxDecisionsCompanionInsertOptions
{
    Value<DateTime> createdAt{};
};

// The insert and partial-update record of `tax_decisions`: every field absent unless given.
struct TaxDecisionsCompanion
{
    Value<qint64> id{};
    Value<qint64> obligationId{};
    Value<qint64> decisionYear{};
    Value<qint64> amountMinor{};
    Value<QString> recipient{};
    Value<QString> recipientAccount{};
    Value<QString> paymentCode{};
    Value<QString> model{};
    Value<QString> purposeTemplate{};
    Value<DateTime> effectiveFrom{};
    Value<DateTime> enteredAt{};
    Value<DateTime> createdAt{};

    using InsertOptions = TaxDecisionsCompanionInsertOptions;

    // The insert form: the required columns as plain values and the options as given; id always
    // absent, so the database fills them.
    static TaxDecisionsCompanion insert(qint64 obligationId, qint64 decisionYear, qint64 amountMinor, QString recipient,
                                        QString recipientAccount, QString paymentCode, QString model,
                                        QString purposeTemplate, DateTime effectiveFrom, DateTime enteredAt,
                                        InsertOptions options = {});

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const TaxDecisionsCompanion &, const TaxDecisionsCompanion &) = default;
};

} // namespace korvik::database
