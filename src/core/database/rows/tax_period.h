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

struct TaxPeriodsCompanion;

// One row of `tax_periods`: one payment period of a tax obligation. A plain value: fields in
// CREATE order, a std::optional exactly where the column is nullable; stored codes stay text, so
// every stored value round-trips unchanged.
struct TaxPeriod
{
    std::optional<QString> paymentNote;
    qint64 id = 0;
    qint64 obligationId = 0;
    qint64 obligationYear = 0;
    qint64 obligationMonth = 0;
    QString periodLabel;
    DateTime dueDate;
    qint64 originalAssessedAmountMinor = 0;
    qint64 assessedAmountMinor = 0;
    std::optional<QString> payer;
    QString recipient;
    QString recipientAccount;
    QString paymentCode;
    QString model;
    std::optional<QString> referenceNumber;
    QString purpose;
    std::optional<QString> qrPayload;
    QString status;
    std::optional<DateTime> paidDate;
    std::optional<qint64> paidAmountMinor;
    std::optional<QString> correctionType;
    std::optional<qint64> differenceAmountMinor;
    std::optional<QString> correctionQrPayload;
    bool correctionPaid = false;
    std::optional<DateTime> correctionPaidDate;
    std::optional<qint64> correctionPaidAmountMinor;
    DateTime createdAt;
    DateTime updatedAt;

    static constexpr const char *tableName = "tax_periods";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static TaxPeriod fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static TaxPeriod fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    TaxPeriodsCompanion toCompanion(bool nullToAbsent = false) const;
    // "TaxPeriod(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const TaxPeriod &, const TaxPeriod &) = default;
};

std::size_t qHash(const TaxPeriod &row, std::size_t seed = 0);

// The fields that TaxPeriodsCompanion::insert may be given besides its required values.
struct TaxPeriodsCompanionInsertOptions
{
    Value<qint64> obligationMonth{};
    Value<std::optional<QString>> payer{};
    Value<std::optional<QString>> referenceNumber{};
    Value<std::optional<QString>> qrPayload{};
    Value<DateTime> createdAt{};
    Value<DateTime> updatedAt{};
};

// The insert and partial-update record of `tax_periods`: every field absent unless given.
struct TaxPeriodsCompanion
{
    Value<std::optional<QString>> paymentNote{};
    Value<qint64> id{};
    Value<qint64> obligationId{};
    Value<qint64> obligationYear{};
    Value<qint64> obligationMonth{};
    Value<QString> periodLabel{};
    Value<DateTime> dueDate{};
    Value<qint64> originalAssessedAmountMinor{};
    Value<qint64> assessedAmountMinor{};
    Value<std::optional<QString>> payer{};
    Value<QString> recipient{};
    Value<QString> recipientAccount{};
    Value<QString> paymentCode{};
    Value<QString> model{};
    Value<std::optional<QString>> referenceNumber{};
    Value<QString> purpose{};
    Value<std::optional<QString>> qrPayload{};
    Value<QString> status{};
    Value<std::optional<DateTime>> paidDate{};
    Value<std::optional<qint64>> paidAmountMinor{};
    Value<std::optional<QString>> correctionType{};
    Value<std::optional<qint64>> differenceAmountMinor{};
    Value<std::optional<QString>> correctionQrPayload{};
    Value<bool> correctionPaid{};
    Value<std::optional<DateTime>> correctionPaidDate{};
    Value<std::optional<qint64>> correctionPaidAmountMinor{};
    Value<DateTime> createdAt{};
    Value<DateTime> updatedAt{};

    using InsertOptions = TaxPeriodsCompanionInsertOptions;

    // The insert form: the required columns as plain values and the options as given; paymentNote, id,
    // status, paidDate, paidAmountMinor, correctionType, differenceAmountMinor, correctionQrPayload,
    // correctionPaid, correctionPaidDate, correctionPaidAmountMinor always absent, so the database
    // fills them.
    static TaxPeriodsCompanion insert(qint64 obligationId, qint64 obligationYear, QString periodLabel, DateTime dueDate,
                                      qint64 originalAssessedAmountMinor, qint64 assessedAmountMinor, QString recipient,
                                      QString recipientAccount, QString paymentCode, QString model, QString purpose,
                                      InsertOptions options = {});

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const TaxPeriodsCompanion &, const TaxPeriodsCompanion &) = default;
};

} // namespace korvik::database
