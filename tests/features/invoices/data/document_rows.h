/*
 * Fills a test database with documents and the rows that hang on them. A case describes a document
 * in a spec, and the builder inserts it through the caller's session and returns the new id, which
 * later calls use to attach items, payments, turnover-book entries or advance allocations. The
 * free function at the end runs such a block in one transaction and blocks until it is done.
 */
#pragma once

// Stored documents for the repository tests, written the way the invoice service stores them:
// a document row, its items, payments, turnover-book entry and advance allocations. A spec
// names what a case needs; everything else is a plain issued domestic invoice.

#include "core/database/app_database.h"
#include "core/database/rows/invoice.h"
#include "core/database/rows/kpo_entry.h"
#include "core/database/session.h"
#include "core/time/date_time.h"
#include "task_wait.h"

#include <QString>

#include <functional>
#include <optional>

namespace korvik::testing {

// The defaults alone make a valid document, so a case sets only the fields it is about. Amounts
// are in minor units.
struct DocumentSpec
{
    QString kind = QStringLiteral("invoice");
    QString status = QStringLiteral("sent");
    DateTime issued = DateTime::local(2025, 3, 5);
    qint64 totalMinor = 100000;
    // The RSD accounting amount; the total when absent.
    std::optional<qint64> rsdMinor{};
    // The client's id, name and tax id are independent. Nothing is looked up from the client row,
    // so a case that needs the name on the document has to set it here as well.
    std::optional<qint64> clientId{};
    std::optional<QString> clientName{};
    std::optional<QString> clientTaxId{};
    QString currency = QStringLiteral("RSD");
    bool annual = true;
    bool rolling = true;
    std::optional<DateTime> validUntil{};
    // Also decides the invoice year: with a number the year is taken from the issue date, without
    // one both stay unset.
    std::optional<qint64> number{};
    std::optional<QString> displayNumber{};
};

// Inserts through the session (one transaction of the caller's).
class DocumentRows
{
public:
    explicit DocumentRows(database::Session &session) : m_session(session) {}

    // An absent limit leaves its column out of the insert altogether, so the table's own default
    // applies.
    qint64 company(std::optional<qint64> annualLimitMinor = std::nullopt,
                   std::optional<qint64> rollingLimitMinor = std::nullopt)
    {
        QList<database::ColumnValue> values{{QStringLiteral("name"), QStringLiteral("Agencija Sever")}};
        if (annualLimitMinor)
            values.append({QStringLiteral("annual_turnover_limit_minor"), *annualLimitMinor});
        if (rollingLimitMinor)
            values.append({QStringLiteral("rolling_turnover_limit_minor"), *rollingLimitMinor});
        return m_session.insert(QStringLiteral("companies"), values);
    }

    qint64 client(const QString &name, const std::optional<QString> &taxId = std::nullopt)
    {
        QList<database::ColumnValue> values{{QStringLiteral("name"), name}};
        if (taxId)
            values.append({QStringLiteral("tax_id"), *taxId});
        return m_session.insert(QStringLiteral("clients"), values);
    }

    // Inserts the document row alone. Items, payments and the turnover-book entry need calls of
    // their own.
    qint64 document(const DocumentSpec &spec)
    {
        const qint64 rsd = spec.rsdMinor.value_or(spec.totalMinor);
        // The 15 × 86400 seconds match the payment terms of 15 days: the default issue date of 5
        // March 2025 gives 20 March. Designated initialisers have to follow the declaration order
        // of the companion's fields, so a new one must go in its proper place.
        auto row = database::InvoicesCompanion::insert(
            1, spec.issued, spec.issued, spec.issued.addSeconds(15 * 86400),
            {.proformaValidUntil = spec.validUntil,
             .clientId = spec.clientId,
             .invoiceNumber = spec.number,
             .invoiceYear = spec.number ? std::optional<qint64>(spec.issued.date().year()) : std::nullopt,
             .displayNumber = spec.displayNumber,
             .status = spec.status,
             .currency = spec.currency,
             .documentKind = spec.kind,
             .accountingAmountRsdMinor = rsd,
             .includeInAnnualLimit = spec.annual,
             .includeInRollingLimit = spec.rolling,
             .paymentTerms = QStringLiteral("15 dana"),
             .clientName = spec.clientName,
             .clientTaxId = spec.clientTaxId,
             .totalAmountMinor = spec.totalMinor,
             .createdAt = spec.issued,
             .updatedAt = spec.issued});
        return m_session.insert(QStringLiteral("invoices"), row.toColumns(), row.toString());
    }

    // Price and total are fixed at 1000 and take no account of the document's total, so items do
    // not add up to it unless the case arranges that.
    qint64 item(qint64 invoiceId, const QString &description, qint64 sortOrder,
                const std::optional<QString> &unit = std::nullopt)
    {
        QList<database::ColumnValue> values{{QStringLiteral("invoice_id"), invoiceId},
                                            {QStringLiteral("description"), description},
                                            {QStringLiteral("unit_price_minor"), qint64(1000)},
                                            {QStringLiteral("total_amount_minor"), qint64(1000)},
                                            {QStringLiteral("sort_order"), sortOrder}};
        if (unit)
            values.append({QStringLiteral("unit"), *unit});
        return m_session.insert(QStringLiteral("invoice_items"), values);
    }

    // The paid_on column is written either way, as epoch seconds or as an empty value. Both
    // branches are wrapped in SqlValue because the conditional needs one common type.
    qint64 payment(qint64 invoiceId, qint64 amountMinor, const std::optional<DateTime> &paidOn)
    {
        return m_session.insert(QStringLiteral("payments"),
                                {{QStringLiteral("invoice_id"), invoiceId},
                                 {QStringLiteral("amount_minor"), amountMinor},
                                 {QStringLiteral("paid_on"),
                                  paidOn ? database::SqlValue(paidOn->secondsSinceEpoch()) : database::SqlValue()}});
    }

    // The turnover-book entry of a document, numbered after the last one.
    qint64 kpoEntry(qint64 invoiceId, qint64 amountMinor, bool voided = false)
    {
        // COALESCE turns the missing maximum of an empty table into 0, so the first entry gets 1.
        // With entries 1 and 2 present the next is 3. Voided entries count as well, so their
        // numbers are not used again.
        const qint64 number = m_session
                                  .rawSelect(QStringLiteral("SELECT COALESCE(MAX(entry_number), 0) + 1 AS n "
                                                            "FROM kpo_entries"))
                                  .first()
                                  .requireInteger(QStringLiteral("n"));
        // The entry's date is the same for all documents and does not follow the issue date.
        const auto entry =
            database::KpoEntriesCompanion::insert(invoiceId, number, DateTime::local(2025, 1, 1),
                                                  QString::number(number), QStringLiteral("Usluge"), amountMinor);
        const qint64 id = m_session.insert(QStringLiteral("kpo_entries"), entry.toColumns(), entry.toString());
        // The entry is inserted as a normal one and then marked, so a voided entry keeps its
        // number and amount.
        if (voided)
            m_session.execute(QStringLiteral("UPDATE kpo_entries SET is_voided = 1 WHERE id = ?"), {id});
        return id;
    }

    // An issued invoice with its turnover-book entry of the RSD amount.
    qint64 turnover(DocumentSpec spec)
    {
        // Returns the document's id, not the entry's. The amount falls back just as in document():
        // a total of 1000 with an RSD amount of 117000 books 117000, and without one it books
        // 1000.
        const qint64 id = document(spec);
        kpoEntry(id, spec.rsdMinor.value_or(spec.totalMinor));
        return id;
    }

    // Both ids are those of document rows that already exist. Without a release time the
    // released_at column is left out, and created_at is the same for every allocation.
    qint64 allocation(qint64 finalInvoiceId, qint64 advanceInvoiceId, qint64 appliedMinor,
                      const std::optional<DateTime> &releasedAt = std::nullopt)
    {
        QList<database::ColumnValue> values{{QStringLiteral("final_invoice_id"), finalInvoiceId},
                                            {QStringLiteral("advance_invoice_id"), advanceInvoiceId},
                                            {QStringLiteral("applied_amount_minor"), appliedMinor},
                                            {QStringLiteral("created_at"), qint64(1735686000)}};
        if (releasedAt)
            values.append({QStringLiteral("released_at"), releasedAt->secondsSinceEpoch()});
        return m_session.insert(QStringLiteral("invoice_advance_allocations"), values);
    }

private:
    // Borrowed, not owned: the builder must not be used after the session it was given has ended.
    database::Session &m_session;
};

// Runs fn in one transaction on the database's worker and waits for it.
template <typename Fn> auto write(database::AppDatabase &db, Fn fn)
{
    return testsupport::waitForFuture(db.transaction(std::move(fn)));
}

} // namespace korvik::testing
