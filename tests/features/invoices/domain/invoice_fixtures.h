/*
 * Builds database rows and list items for the invoice tests from a short description. A test fills
 * an InvoiceSpec, makeInvoice turns it into a complete row, and listItem wraps that row with a
 * client name and payment totals. The values come from the spec or are fixed, and none depends on
 * the current time, so results are the same on every run.
 */
#pragma once

// Rows and list items for the invoice rules' tests: a document is described by the few
// fields a case is about, everything else takes the value of a plain issued invoice.

#include "core/database/rows/invoice.h"
#include "core/time/date_time.h"
#include "features/invoices/domain/invoice_enums.h"
#include "features/invoices/domain/invoice_list_item.h"

#include <QDate>
#include <QTest>

#include <optional>

namespace korvik::invoices {

// Found by QTest through argument-dependent lookup, so failed comparisons show the code.
inline char *toString(InvoiceStatus value)
{
    // QTest::toString returns newly allocated text, which Qt Test deletes after printing. A
    // pointer to a literal or to a local buffer must not be returned here.
    return QTest::toString(value.code());
}
inline char *toString(InvoiceDocumentKind value)
{
    return QTest::toString(value.code());
}

namespace testing {

// Tests fill this with designated initialisers, which C++ requires in declaration order. Moving a
// field therefore breaks the cases that name it together with its neighbours.
struct InvoiceSpec
{
    qint64 id = 1;
    QString kind = QStringLiteral("invoice");
    QString status = QStringLiteral("sent");
    qint64 totalMinor = 10000;
    QDate issued = QDate(2025, 3, 5);
    // The issue day when not given.
    QDate supplied{};
    // Local time of day of the issue date.
    int issueHour = 0;
    QString market = QStringLiteral("domestic");
    QString currency = QStringLiteral("RSD");
    qint64 rateScaled = 1000000;
    std::optional<qint64> invoiceNumber{};
    std::optional<qint64> invoiceYear{};
    std::optional<QString> displayNumber{};
    QString paymentTerms = QStringLiteral("15 dana");
    // Fifteen days after the issue day when not given.
    QDate due{};
    std::optional<DateTime> paidAt{};
    bool sefStornoConfirmed = false;
};

// Supply and due dates lie at the start of their day, while the issue date may carry an hour. With
// the defaults the issue day is 5 March 2025 and the due day 20 March 2025.
inline database::Invoice makeInvoice(const InvoiceSpec &spec)
{
    database::Invoice row;
    row.id = spec.id;
    row.companyId = 1;
    row.source = QStringLiteral("local_created");
    row.documentKind = spec.kind;
    row.status = spec.status;
    row.totalAmountMinor = spec.totalMinor;
    // The total is copied without applying the exchange rate, so a foreign document has the same
    // number in both amounts.
    row.accountingAmountRsdMinor = spec.totalMinor;
    row.issueDate = DateTime::local(spec.issued.year(), spec.issued.month(), spec.issued.day(), spec.issueHour);
    row.supplyDate = DateTime::startOfDay(spec.supplied.isValid() ? spec.supplied : spec.issued);
    row.dueDate = DateTime::startOfDay(spec.due.isValid() ? spec.due : spec.issued.addDays(15));
    row.market = spec.market;
    row.currency = spec.currency;
    row.exchangeRateScaled = spec.rateScaled;
    row.exchangeRateSource =
        spec.market == QLatin1String("domestic") ? QStringLiteral("domestic") : QStringLiteral("nbs_middle");
    row.invoiceType = QStringLiteral("detailed");
    row.language = QStringLiteral("sr");
    row.turnoverKind = QStringLiteral("service");
    row.invoiceNumber = spec.invoiceNumber;
    row.invoiceYear = spec.invoiceYear;
    row.displayNumber = spec.displayNumber;
    row.paymentTerms = spec.paymentTerms;
    row.paidAt = spec.paidAt;
    row.includeInAnnualLimit = true;
    row.includeInRollingLimit = true;
    // The status is left as the spec gives it, so a confirmed storno can sit on a document that
    // still reads as sent. The id keeps the SEF ids apart: document 8 gets 9008 and 8008.
    if (spec.sefStornoConfirmed) {
        row.sefStatus = QStringLiteral("sent");
        row.sefSalesInvoiceId = 9000 + spec.id;
        row.sefInvoiceId = 8000 + spec.id;
        row.sefRemoteStatus = QStringLiteral("Storno");
        row.sefStatusCheckedAt = DateTime::local(2025, 4, 1, 10);
        row.sefStornoState = QStringLiteral("confirmed");
        row.sefStornoConfirmedAt = DateTime::local(2025, 4, 1, 10);
    }
    row.createdAt = row.issueDate;
    row.updatedAt = row.issueDate;
    return row;
}

// Without a payment sum the item has no payments at all. A sum of zero is different: it is
// present, so the count becomes 1. The client name carries the id, which lets a text search single
// out documents.
inline InvoiceListItem listItem(const InvoiceSpec &spec, std::optional<qint64> paymentsSumMinor = std::nullopt,
                                qint64 advancesPaidMinor = 0)
{
    InvoiceListItem item;
    item.invoice = makeInvoice(spec);
    item.clientName = QStringLiteral("Klijent ") + QString::number(spec.id);
    item.paymentsSumMinor = paymentsSumMinor;
    item.paymentCount = paymentsSumMinor ? 1 : 0;
    item.advancesPaidMinor = advancesPaidMinor;
    return item;
}

// Keeps the order of the items, which the sorting tests rely on.
inline QList<qint64> idsOf(const QList<InvoiceListItem> &items)
{
    QList<qint64> ids;
    for (const InvoiceListItem &item : items)
        ids << item.invoice.id;
    return ids;
}

} // namespace testing
} // namespace korvik::invoices
