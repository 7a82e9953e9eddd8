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

struct CompaniesCompanion;

// One row of `companies`: the single business row of a workspace with every business setting. A
// plain value: fields in CREATE order, a std::optional exactly where the column is nullable;
// stored codes stay text, so every stored value round-trips unchanged.
struct Company
{
    QString defaultTurnoverKind;
    std::optional<QString> reminderSettingsJson;
    qint64 id = 0;
    QString name;
    std::optional<QString> taxId;
    std::optional<QString> registrationNumber;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> postalCode;
    std::optional<QString> sefDefaultTaxCategory;
    std::optional<QString> sefDefaultTaxExemptionReasonCode;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> activityCode;
    std::optional<QString> bankAccount;
    bool setupCompleted = false;
    qint64 nextInvoiceNumber = 0;
    std::optional<qint64> invoiceNumberYear;
    QString invoiceNumberPrefix;
    qint64 invoiceNumberDigits = 0;
    qint64 invoiceYearDigits = 0;
    QString invoicePrefixSeparator;
    QString invoiceYearSeparator;
    QString invoiceNumberOrder;
    QString invoiceSeparator1;
    QString invoiceSeparator2;
    qint64 nextKpoNumber = 0;
    QString kpoSortOrder;
    bool blockInvoiceLimitExceeding = false;
    qint64 annualTurnoverLimitMinor = 0;
    qint64 rollingTurnoverLimitMinor = 0;
    QString annualLimitBehavior;
    QString rollingLimitBehavior;
    QString defaultCurrency;
    QString defaultInvoiceType;
    qint64 defaultDueDays = 0;
    QString defaultPaymentTerms;
    std::optional<QString> issuePlace;
    QString defaultInvoiceNotes;
    std::optional<QString> responsiblePerson;
    std::optional<QString> logoPath;
    DateTime createdAt;
    DateTime updatedAt;

    static constexpr const char *tableName = "companies";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static Company fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static Company fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    CompaniesCompanion toCompanion(bool nullToAbsent = false) const;
    // "Company(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const Company &, const Company &) = default;
};

std::size_t qHash(const Company &row, std::size_t seed = 0);

// The insert and partial-update record of `companies`: every field absent unless given.
struct CompaniesCompanion
{
    Value<QString> defaultTurnoverKind{};
    Value<std::optional<QString>> reminderSettingsJson{};
    Value<qint64> id{};
    Value<QString> name{};
    Value<std::optional<QString>> taxId{};
    Value<std::optional<QString>> registrationNumber{};
    Value<std::optional<QString>> address{};
    Value<std::optional<QString>> city{};
    Value<std::optional<QString>> postalCode{};
    Value<std::optional<QString>> sefDefaultTaxCategory{};
    Value<std::optional<QString>> sefDefaultTaxExemptionReasonCode{};
    Value<std::optional<QString>> phone{};
    Value<std::optional<QString>> email{};
    Value<std::optional<QString>> activityCode{};
    Value<std::optional<QString>> bankAccount{};
    Value<bool> setupCompleted{};
    Value<qint64> nextInvoiceNumber{};
    Value<std::optional<qint64>> invoiceNumberYear{};
    Value<QString> invoiceNumberPrefix{};
    Value<qint64> invoiceNumberDigits{};
    Value<qint64> invoiceYearDigits{};
    Value<QString> invoicePrefixSeparator{};
    Value<QString> invoiceYearSeparator{};
    Value<QString> invoiceNumberOrder{};
    Value<QString> invoiceSeparator1{};
    Value<QString> invoiceSeparator2{};
    Value<qint64> nextKpoNumber{};
    Value<QString> kpoSortOrder{};
    Value<bool> blockInvoiceLimitExceeding{};
    Value<qint64> annualTurnoverLimitMinor{};
    Value<qint64> rollingTurnoverLimitMinor{};
    Value<QString> annualLimitBehavior{};
    Value<QString> rollingLimitBehavior{};
    Value<QString> defaultCurrency{};
    Value<QString> defaultInvoiceType{};
    Value<qint64> defaultDueDays{};
    Value<QString> defaultPaymentTerms{};
    Value<std::optional<QString>> issuePlace{};
    Value<QString> defaultInvoiceNotes{};
    Value<std::optional<QString>> responsiblePerson{};
    Value<std::optional<QString>> logoPath{};
    Value<DateTime> createdAt{};
    Value<DateTime> updatedAt{};

    // The insert form: every field absent, so the row is made of column defaults.
    static CompaniesCompanion insert();

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const CompaniesCompanion &, const CompaniesCompanion &) = default;
};

} // namespace korvik::database
