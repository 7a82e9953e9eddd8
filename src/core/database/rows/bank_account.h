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

struct BankAccountsCompanion;

// One row of `bank_accounts`: one of the trader's own bank accounts. A plain value: fields in
// CREATE order, a std::optional exactly where the column is nullable; stored codes stay text, so
// every stored value round-trips unchanged.
struct BankAccount
{
    qint64 id = 0;
    qint64 companyId = 0;
    QString label;
    QString accountNumber;
    std::optional<QString> currency;
    bool isDefault = false;
    std::optional<QString> iban;
    std::optional<QString> swiftBic;
    std::optional<QString> bankName;
    DateTime createdAt;
    DateTime updatedAt;

    static constexpr const char *tableName = "bank_accounts";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static BankAccount fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static BankAccount fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    BankAccountsCompanion toCompanion(bool nullToAbsent = false) const;
    // "BankAccount(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const BankAccount &, const BankAccount &) = default;
};

std::size_t qHash(const BankAccount &row, std::size_t seed = 0);

// The fields that BankAccountsCompanion::insert may be given besides its required values.
struct BankAccountsCompanionInsertOptions
{
    Value<std::optional<QString>> currency{};
    Value<bool> isDefault{};
    Value<std::optional<QString>> iban{};
    Value<std::optional<QString>> swiftBic{};
    Value<std::optional<QString>> bankName{};
    Value<DateTime> updatedAt{};
};

// The insert and partial-update record of `bank_accounts`: every field absent unless given.
struct BankAccountsCompanion
{
    Value<qint64> id{};
    Value<qint64> companyId{};
    Value<QString> label{};
    Value<QString> accountNumber{};
    Value<std::optional<QString>> currency{};
    Value<bool> isDefault{};
    Value<std::optional<QString>> iban{};
    Value<std::optional<QString>> swiftBic{};
    Value<std::optional<QString>> bankName{};
    Value<DateTime> createdAt{};
    Value<DateTime> updatedAt{};

    using InsertOptions = BankAccountsCompanionInsertOptions;

    // The insert form: the required columns as plain values and the options as given; id, createdAt
    // always absent, so the database fills them.
    static BankAccountsCompanion insert(qint64 companyId, QString label, QString accountNumber,
                                        InsertOptions options = {});

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const BankAccountsCompanion &, const BankAccountsCompanion &) = default;
};

} // namespace korvik::database
