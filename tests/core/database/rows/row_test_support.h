#pragma once

// Test helpers shared by the row tests: readable QCOMPARE failures for rows and companions,
// and one type-erased entry per table so that data-driven tests can run over all of them.

#include "core/database/rows/rows.h"
#include "core/json/json.h"
#include "golden_rows.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>

#include <functional>
#include <utility>

namespace korvik::database {

// QTest finds this through argument-dependent lookup for every row and companion type.
template <class T>
requires requires(const T &value)
{
    {
        value.toString()
        } -> std::same_as<QString>;
    value.toColumns();
}
char *toString(const T &value)
{
    return QTest::toString(value.toString());
}

} // namespace korvik::database

namespace korvik::database::testdata {

struct TableCase
{
    QString table; // SQL name
    QByteArray golden;
    // fromJson and back to compact JSON text in the given writing.
    std::function<QByteArray(const json::Json &, ValueSerializer)> rewrite;
    // fromJson, toJson without a serializer, fromJson again: equal rows with equal hashes.
    std::function<bool(const json::Json &)> roundTripsWithMilliseconds;
    // fromJson, then the column names of toCompanion().toColumns().
    std::function<QStringList(const json::Json &)> companionColumnNames;
    // fromJson only (throws what the reader throws).
    std::function<void(const json::Json &)> read;
    // The restore path: fromJson, then every column of toCompanion(), with its text form.
    std::function<std::pair<QList<ColumnValue>, QString>(const json::Json &)> restoreColumns;
    // A result row read with fromSqlRow, in the backup writing.
    std::function<QByteArray(const SqlRow &)> readBack;
};

template <class Row> TableCase tableCase(const char *golden)
{
    TableCase c;
    c.table = QString::fromLatin1(Row::tableName);
    c.golden = QByteArray(golden);
    c.rewrite = [](const json::Json &j, ValueSerializer s) { return json::toCompact(Row::fromJson(j).toJson(s)); };
    c.roundTripsWithMilliseconds = [](const json::Json &j) {
        const Row row = Row::fromJson(j);
        const Row again = Row::fromJson(row.toJson());
        return row == again && qHash(row) == qHash(again);
    };
    c.companionColumnNames = [](const json::Json &j) {
        QStringList names;
        for (const ColumnValue &value : Row::fromJson(j).toCompanion().toColumns()) {
            names.append(value.column);
        }
        return names;
    };
    c.read = [](const json::Json &j) { (void)Row::fromJson(j); };
    c.restoreColumns = [](const json::Json &j) {
        const auto companion = Row::fromJson(j).toCompanion();
        return std::make_pair(companion.toColumns(), companion.toString());
    };
    c.readBack = [](const SqlRow &row) {
        return json::toCompact(Row::fromSqlRow(row).toJson(ValueSerializer::isoText()));
    };
    return c;
}

// Every table whose rows the backup reads back (all but backup_preferences), in creation order.
inline QList<TableCase> readableTables()
{
    return {
        tableCase<CatalogItem>(goldenCatalogItem),
        tableCase<Company>(goldenCompany),
        tableCase<Client>(goldenClient),
        tableCase<BankAccount>(goldenBankAccount),
        tableCase<Invoice>(goldenInvoice),
        tableCase<InvoiceItem>(goldenInvoiceItem),
        tableCase<IncomingInvoice>(goldenIncomingInvoice),
        tableCase<KpoEntry>(goldenKpoEntry),
        tableCase<Payment>(goldenPayment),
        tableCase<InvoiceAdvanceAllocation>(goldenInvoiceAdvanceAllocation),
        tableCase<InvoiceAuditEntry>(goldenInvoiceAuditEntry),
        tableCase<TaxObligation>(goldenTaxObligation),
        tableCase<TaxDecision>(goldenTaxDecision),
        tableCase<TaxReference>(goldenTaxReference),
        tableCase<TaxPeriod>(goldenTaxPeriod),
        tableCase<SefSyncLedger>(goldenSefSyncLedger),
    };
}

inline TableCase readableTable(const QString &table)
{
    for (const TableCase &c : readableTables()) {
        if (c.table == table) {
            return c;
        }
    }
    qFatal("no such table");
}

// The golden row of a table with one member replaced, or removed when value is absent.
inline json::Json withMember(const QByteArray &golden, const char *key, std::optional<json::Json> value)
{
    json::Json j = json::parse(golden);
    if (value) {
        j[key] = *value;
    } else {
        j.erase(key);
    }
    return j;
}

} // namespace korvik::database::testdata

Q_DECLARE_METATYPE(korvik::database::testdata::TableCase)
