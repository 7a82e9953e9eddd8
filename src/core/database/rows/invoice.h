/*
 * Holds one stored invoice in two shapes: Invoice, the complete row as read, and
 * InvoicesCompanion, a sparse record whose fields can also be absent. A row comes in through
 * fromSqlRow or fromJson, goes out through toJson or toColumns, and becomes a companion through
 * toCompanion. A new row starts from InvoicesCompanion::insert, which joins its required arguments
 * with an InvoicesCompanionInsertOptions, and the companion's toColumns then yields just what is
 * to be written. The structs repeat the fields in one order, the options leaving out what insert
 * takes or fixes itself, so a column change has to reach all three.
 */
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

// Declared ahead because Invoice::toCompanion returns it by value. A declaration may name an
// incomplete return type, but a caller needs the full definition further down.
struct InvoicesCompanion;

// One row of `invoices`: an invoice, pro-forma or advance invoice, local, historical or imported
// from SEF. A plain value: fields in CREATE order, a std::optional exactly where the column is
// nullable; stored codes stay text, so every stored value round-trips unchanged.
struct Invoice
{
    // These first eleven fields stand before id because the order is that of the table, not of
    // importance. Column lists, JSON and text follow the same order, and so would a positional
    // aggregate initializer, so moving a field changes more than the layout.
    std::optional<qint64> sourceProformaId;
    // The initializers on the integers and flags matter: without them a default-constructed
    // Invoice would hold indeterminate values, and comparing or hashing it would be undefined.
    qint64 fixedDiscountRsdMinor = 0;
    QString source;
    std::optional<QString> sefImportEnvironment;
    std::optional<QString> sefOriginalXmlBase64;
    std::optional<QString> sefImportMetadataJson;
    std::optional<DateTime> advanceReceivedAt;
    qint64 simpleDiscountBasisPoints = 0;
    QString turnoverKind;
    std::optional<QString> descriptionJson;
    std::optional<DateTime> proformaValidUntil;
    // A default-constructed row has id 0, which is an ordinary value and not a marker for "no id
    // yet". Since id is not nullable, toColumns would list it as 0. To let the database number a
    // new invoice, start from the companion and leave its id absent.
    qint64 id = 0;
    qint64 companyId = 0;
    // Null when the invoice points to no client row. The client text fields below are nullable on
    // their own, so a null clientId says nothing about whether clientName is filled, and the
    // reverse.
    std::optional<qint64> clientId;
    // Number, year and display text are three separate nullable columns, and the type does not tie
    // them together. Test each one before use instead of inferring it from another.
    std::optional<qint64> invoiceNumber;
    std::optional<qint64> invoiceYear;
    std::optional<QString> displayNumber;
    bool isHistorical = false;
    // The text codes start as empty strings, not as the column defaults. A row built by hand and
    // written through toColumns therefore stores an empty status unless one is set, whereas an
    // absent companion field leaves the column out.
    QString status;
    QString invoiceType;
    QString currency;
    QString market;
    QString documentKind;
    QString language;
    // An integer, so it round-trips and compares exactly. The row carries no scale beside it, so
    // whoever writes it and whoever reads it must use the same one. A default-constructed row has
    // rate 0, not a rate of one, which matters before dividing by it.
    qint64 exchangeRateScaled = 0;
    std::optional<DateTime> exchangeRateDate;
    QString exchangeRateSource;
    qint64 accountingAmountRsdMinor = 0;
    bool includeInAnnualLimit = false;
    bool includeInRollingLimit = false;
    DateTime issueDate;
    DateTime supplyDate;
    DateTime dueDate;
    // Stored next to issueDate and dueDate and not computed from them. Changing either date leaves
    // this number as it was, so code that moves a date must decide about dueDays too.
    qint64 dueDays = 0;
    QString paymentTerms;
    std::optional<QString> issuePlace;
    std::optional<QString> paymentAccount;
    std::optional<QString> paymentIban;
    std::optional<QString> paymentSwiftBic;
    std::optional<QString> paymentBankName;
    std::optional<QString> responsiblePerson;
    // Issuer details, and the client details after them, are text held in the invoice row itself
    // beside companyId and clientId. Assigning a different id does not refresh them.
    std::optional<QString> issuerName;
    std::optional<QString> issuerAddress;
    std::optional<QString> issuerCity;
    std::optional<QString> issuerPostalCode;
    std::optional<QString> issuerTaxId;
    std::optional<QString> issuerRegistrationNumber;
    std::optional<QString> issuerPhone;
    std::optional<QString> issuerEmail;
    std::optional<QString> clientName;
    std::optional<QString> clientAddress;
    std::optional<QString> clientCity;
    std::optional<QString> clientPostalCode;
    std::optional<QString> clientTaxId;
    std::optional<QString> clientRegistrationNumber;
    std::optional<QString> clientCountry;
    std::optional<QString> clientEmail;
    std::optional<QString> sefTaxCategory;
    std::optional<QString> sefTaxExemptionReasonCode;
    std::optional<QString> sefOrderReference;
    std::optional<qint64> sefInvoiceId;
    std::optional<qint64> sefSalesInvoiceId;
    std::optional<qint64> sefPurchaseInvoiceId;
    std::optional<QString> sefRequestId;
    std::optional<QString> sefStatus;
    std::optional<QString> sefRemoteStatus;
    std::optional<QString> sefStornoState;
    std::optional<QString> sefAttachmentsJson;
    std::optional<QString> sefAttachmentSnapshotJson;
    std::optional<DateTime> sefStornoAttemptAt;
    std::optional<DateTime> sefStornoConfirmedAt;
    std::optional<DateTime> sefStatusCheckedAt;
    std::optional<QString> sefLastError;
    std::optional<DateTime> sefLastSyncedAt;
    std::optional<DateTime> sefLastAttemptAt;
    std::optional<QString> note;
    qint64 totalAmountMinor = 0;
    // A plain flag: the struct does not enforce it, and every field stays assignable while it is
    // true. Code that changes an invoice has to test it itself.
    bool isLocked = false;
    // To clear a date such as this one in the database, do not rely on Invoice::toColumns, which
    // leaves null fields out and so keeps the old value in an update. Go through toCompanion()
    // with nullToAbsent false, where the null stays present and is written as SQL NULL.
    std::optional<DateTime> sentAt;
    // Independent of status: copyAsPaid changes only the status, so its result can read "paid"
    // while this is still null.
    std::optional<DateTime> paidAt;
    // Can be set together with paidAt, as for a document that was paid and later cancelled. Do not
    // treat the two dates as excluding each other.
    std::optional<DateTime> cancelledAt;
    std::optional<DateTime> emailedAt;
    std::optional<QString> emailedTo;
    DateTime createdAt;
    DateTime updatedAt;

    // Static, so it takes no space in a row and has no part in comparison. The text is a literal
    // and stays valid for the whole run.
    static constexpr const char *tableName = "invoices";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static Invoice fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static Invoice fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    InvoicesCompanion toCompanion(bool nullToAbsent = false) const;
    // The invoice row's one copy operation (copyWith): the same row with status "paid",
    // every other field unchanged. The status badges build from it the extra "paid"
    // badge of a cancelled document that has a paid date.
    Invoice copyAsPaid() const;
    // "Invoice(field: value, ...)" in column order, null as "null".
    QString toString() const;

    // Compares member by member in declaration order and stops at the first difference. A null
    // optional equals only another null: a note holding an empty string differs from a missing
    // note. New fields join the comparison by themselves.
    friend bool operator==(const Invoice &, const Invoice &) = default;
};

// Lives in the namespace of Invoice so that QHash and QSet find it by argument-dependent lookup.
// Rows that compare equal must hash equal, so a field that == ignores must not enter the hash.
std::size_t qHash(const Invoice &row, std::size_t seed = 0);

// The fields that InvoicesCompanion::insert may be given besides its required values.
struct InvoicesCompanionInsertOptions
{
    // A nullable column has three states here. For clientId, absent leaves the column out, a
    // present null writes NULL, and a present 7 writes 7. The struct stands outside the companion
    // so that it is complete, initializers included, where insert uses {} as the default for its
    // options.
    Value<std::optional<qint64>> sourceProformaId{};
    // A column that is not nullable has two states only, absent or a value. Left absent in an
    // insert, it is not named in the statement and the table's own default applies.
    Value<qint64> fixedDiscountRsdMinor{};
    Value<QString> source{};
    Value<std::optional<QString>> sefImportEnvironment{};
    Value<std::optional<QString>> sefOriginalXmlBase64{};
    Value<std::optional<QString>> sefImportMetadataJson{};
    Value<std::optional<DateTime>> advanceReceivedAt{};
    Value<qint64> simpleDiscountBasisPoints{};
    Value<QString> turnoverKind{};
    Value<std::optional<QString>> descriptionJson{};
    Value<std::optional<DateTime>> proformaValidUntil{};
    // The caller may choose the id of a new invoice, for example to keep a known one. Left absent,
    // it is not among the columns written.
    Value<qint64> id{};
    Value<std::optional<qint64>> clientId{};
    Value<std::optional<qint64>> invoiceNumber{};
    Value<std::optional<qint64>> invoiceYear{};
    Value<std::optional<QString>> displayNumber{};
    Value<bool> isHistorical{};
    Value<QString> status{};
    Value<QString> invoiceType{};
    Value<QString> currency{};
    Value<QString> market{};
    Value<QString> documentKind{};
    Value<QString> language{};
    Value<qint64> exchangeRateScaled{};
    Value<std::optional<DateTime>> exchangeRateDate{};
    Value<QString> exchangeRateSource{};
    Value<qint64> accountingAmountRsdMinor{};
    Value<bool> includeInAnnualLimit{};
    Value<bool> includeInRollingLimit{};
    // The issue, supply and due dates are missing before this field because insert takes them as
    // arguments, as it does companyId further up. dueDays is missing because insert fixes it at 0.
    Value<QString> paymentTerms{};
    Value<std::optional<QString>> issuePlace{};
    Value<std::optional<QString>> paymentAccount{};
    Value<std::optional<QString>> paymentIban{};
    Value<std::optional<QString>> paymentSwiftBic{};
    Value<std::optional<QString>> paymentBankName{};
    Value<std::optional<QString>> responsiblePerson{};
    Value<std::optional<QString>> issuerName{};
    Value<std::optional<QString>> issuerAddress{};
    Value<std::optional<QString>> issuerCity{};
    Value<std::optional<QString>> issuerPostalCode{};
    Value<std::optional<QString>> issuerTaxId{};
    Value<std::optional<QString>> issuerRegistrationNumber{};
    Value<std::optional<QString>> issuerPhone{};
    Value<std::optional<QString>> issuerEmail{};
    Value<std::optional<QString>> clientName{};
    Value<std::optional<QString>> clientAddress{};
    Value<std::optional<QString>> clientCity{};
    Value<std::optional<QString>> clientPostalCode{};
    Value<std::optional<QString>> clientTaxId{};
    Value<std::optional<QString>> clientRegistrationNumber{};
    Value<std::optional<QString>> clientCountry{};
    Value<std::optional<QString>> clientEmail{};
    Value<std::optional<QString>> sefTaxCategory{};
    Value<std::optional<QString>> sefTaxExemptionReasonCode{};
    Value<std::optional<QString>> sefOrderReference{};
    Value<std::optional<qint64>> sefInvoiceId{};
    Value<std::optional<qint64>> sefSalesInvoiceId{};
    Value<std::optional<qint64>> sefPurchaseInvoiceId{};
    Value<std::optional<QString>> sefRequestId{};
    Value<std::optional<QString>> sefStatus{};
    Value<std::optional<QString>> sefRemoteStatus{};
    Value<std::optional<QString>> sefStornoState{};
    Value<std::optional<QString>> sefAttachmentsJson{};
    Value<std::optional<QString>> sefAttachmentSnapshotJson{};
    Value<std::optional<DateTime>> sefStornoAttemptAt{};
    Value<std::optional<DateTime>> sefStornoConfirmedAt{};
    Value<std::optional<DateTime>> sefStatusCheckedAt{};
    Value<std::optional<QString>> sefLastError{};
    Value<std::optional<DateTime>> sefLastSyncedAt{};
    Value<std::optional<DateTime>> sefLastAttemptAt{};
    Value<std::optional<QString>> note{};
    Value<qint64> totalAmountMinor{};
    Value<bool> isLocked{};
    Value<std::optional<DateTime>> sentAt{};
    Value<std::optional<DateTime>> paidAt{};
    Value<std::optional<DateTime>> cancelledAt{};
    Value<std::optional<DateTime>> emailedAt{};
    Value<std::optional<QString>> emailedTo{};
    Value<DateTime> createdAt{};
    Value<DateTime> updatedAt{};
};

// The insert and partial-update record of `invoices`: every field absent unless given.
struct InvoicesCompanion
{
    // Each field wraps exactly the type of its namesake in Invoice, so a value passes between the
    // two without conversion. For a partial update, set only what changes: with status and paidAt
    // given, toColumns returns two entries, status first, and the other columns keep their stored
    // values.
    Value<std::optional<qint64>> sourceProformaId{};
    Value<qint64> fixedDiscountRsdMinor{};
    Value<QString> source{};
    Value<std::optional<QString>> sefImportEnvironment{};
    Value<std::optional<QString>> sefOriginalXmlBase64{};
    Value<std::optional<QString>> sefImportMetadataJson{};
    Value<std::optional<DateTime>> advanceReceivedAt{};
    Value<qint64> simpleDiscountBasisPoints{};
    Value<QString> turnoverKind{};
    Value<std::optional<QString>> descriptionJson{};
    Value<std::optional<DateTime>> proformaValidUntil{};
    Value<qint64> id{};
    Value<qint64> companyId{};
    Value<std::optional<qint64>> clientId{};
    Value<std::optional<qint64>> invoiceNumber{};
    Value<std::optional<qint64>> invoiceYear{};
    Value<std::optional<QString>> displayNumber{};
    Value<bool> isHistorical{};
    Value<QString> status{};
    Value<QString> invoiceType{};
    Value<QString> currency{};
    Value<QString> market{};
    Value<QString> documentKind{};
    Value<QString> language{};
    Value<qint64> exchangeRateScaled{};
    Value<std::optional<DateTime>> exchangeRateDate{};
    Value<QString> exchangeRateSource{};
    Value<qint64> accountingAmountRsdMinor{};
    Value<bool> includeInAnnualLimit{};
    Value<bool> includeInRollingLimit{};
    Value<DateTime> issueDate{};
    Value<DateTime> supplyDate{};
    Value<DateTime> dueDate{};
    // With an issue date of 1 March and a due date of 16 March, insert still leaves 0 here, not
    // 15. A caller that wants the day count stored assigns it on the returned companion.
    Value<qint64> dueDays{};
    Value<QString> paymentTerms{};
    Value<std::optional<QString>> issuePlace{};
    Value<std::optional<QString>> paymentAccount{};
    Value<std::optional<QString>> paymentIban{};
    Value<std::optional<QString>> paymentSwiftBic{};
    Value<std::optional<QString>> paymentBankName{};
    Value<std::optional<QString>> responsiblePerson{};
    Value<std::optional<QString>> issuerName{};
    Value<std::optional<QString>> issuerAddress{};
    Value<std::optional<QString>> issuerCity{};
    Value<std::optional<QString>> issuerPostalCode{};
    Value<std::optional<QString>> issuerTaxId{};
    Value<std::optional<QString>> issuerRegistrationNumber{};
    Value<std::optional<QString>> issuerPhone{};
    Value<std::optional<QString>> issuerEmail{};
    Value<std::optional<QString>> clientName{};
    Value<std::optional<QString>> clientAddress{};
    Value<std::optional<QString>> clientCity{};
    Value<std::optional<QString>> clientPostalCode{};
    Value<std::optional<QString>> clientTaxId{};
    Value<std::optional<QString>> clientRegistrationNumber{};
    Value<std::optional<QString>> clientCountry{};
    Value<std::optional<QString>> clientEmail{};
    Value<std::optional<QString>> sefTaxCategory{};
    Value<std::optional<QString>> sefTaxExemptionReasonCode{};
    Value<std::optional<QString>> sefOrderReference{};
    Value<std::optional<qint64>> sefInvoiceId{};
    Value<std::optional<qint64>> sefSalesInvoiceId{};
    Value<std::optional<qint64>> sefPurchaseInvoiceId{};
    Value<std::optional<QString>> sefRequestId{};
    Value<std::optional<QString>> sefStatus{};
    Value<std::optional<QString>> sefRemoteStatus{};
    Value<std::optional<QString>> sefStornoState{};
    Value<std::optional<QString>> sefAttachmentsJson{};
    Value<std::optional<QString>> sefAttachmentSnapshotJson{};
    Value<std::optional<DateTime>> sefStornoAttemptAt{};
    Value<std::optional<DateTime>> sefStornoConfirmedAt{};
    Value<std::optional<DateTime>> sefStatusCheckedAt{};
    Value<std::optional<QString>> sefLastError{};
    Value<std::optional<DateTime>> sefLastSyncedAt{};
    Value<std::optional<DateTime>> sefLastAttemptAt{};
    Value<std::optional<QString>> note{};
    Value<qint64> totalAmountMinor{};
    Value<bool> isLocked{};
    Value<std::optional<DateTime>> sentAt{};
    Value<std::optional<DateTime>> paidAt{};
    Value<std::optional<DateTime>> cancelledAt{};
    Value<std::optional<DateTime>> emailedAt{};
    Value<std::optional<QString>> emailedTo{};
    Value<DateTime> createdAt{};
    // An ordinary field that follows the same rule as the others: while absent it is not written,
    // so an update that should carry a new time has to set it.
    Value<DateTime> updatedAt{};

    using InsertOptions = InvoicesCompanionInsertOptions;

    // The insert form: the required columns as plain values and the options as given; always dueDays =
    // 0 (the column default never applies to rows made here).
    static InvoicesCompanion insert(qint64 companyId, DateTime issueDate, DateTime supplyDate, DateTime dueDate,
                                    InsertOptions options = {});

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    // Compares every field through the equality of Value, so two companions are matched as records
    // of what to write, not as finished rows.
    friend bool operator==(const InvoicesCompanion &, const InvoicesCompanion &) = default;
};

} // namespace korvik::database
