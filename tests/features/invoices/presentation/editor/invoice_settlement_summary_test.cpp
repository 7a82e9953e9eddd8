/*
 * Checks two parts of the invoice editor: the settlement lines with total, paid and remaining
 * amounts, and the warning about a number whose year differs from the issue date. Table rows feed
 * both. For the settlement, detailsOf() turns a row into full invoice details, and the expected
 * lines are compared first with the static text function and then with what a widget shows for the
 * same input. The year warning is checked in the same two steps, so a widget that drifts from its
 * text function fails.
 */
#include "test_main.h"

#include "core/formatters/currency_formatter.h"
#include "features/invoices/presentation/editor/historical_year_warning.h"
#include "features/invoices/presentation/editor/invoice_settlement_summary.h"
#include "features/invoices/presentation/invoice_status_badges.h"

#include <QTest>

using namespace korvik;
using namespace korvik::invoices;

namespace {

// One table row: amounts in minor units and the lines expected in display order. A line that must
// be absent is simply left out of the expected list.
struct SettlementCase
{
    QString status;
    qint64 totalMinor = 0;
    qint64 advanceMinor = 0;
    QList<qint64> paymentsMinor;
    QStringList expected;
};

InvoiceDetails detailsOf(const SettlementCase &row)
{
    InvoiceDetails details;
    details.invoice.id = 7;
    details.invoice.documentKind = QStringLiteral("invoice");
    details.invoice.status = row.status;
    details.invoice.currency = QStringLiteral("RSD");
    details.invoice.totalAmountMinor = row.totalMinor;
    details.invoice.issueDate = DateTime::local(2025, 3, 5, 0, 0);
    details.invoice.clientName = QStringLiteral("Klijent d.o.o.");
    // The paid date goes with the status alone, so a row can be paid without any payment behind
    // it.
    if (row.status == QStringLiteral("paid"))
        details.invoice.paidAt = DateTime::local(2025, 3, 20, 0, 0);
    // Zero means no advance at all, not a reference with amount zero. A given advance is applied
    // in full.
    if (row.advanceMinor > 0) {
        InvoiceAdvanceReference reference;
        reference.advance.id = 3;
        reference.advance.documentKind = QStringLiteral("advance");
        reference.advance.totalAmountMinor = row.advanceMinor;
        reference.allocation.appliedAmountMinor = row.advanceMinor;
        details.advanceReferences.append(reference);
    }
    // Payments are numbered from 1 and point at invoice 7, the id set above.
    qint64 id = 1;
    for (qint64 amount : row.paymentsMinor) {
        database::Payment payment;
        payment.id = id++;
        payment.invoiceId = 7;
        payment.amountMinor = amount;
        payment.paidOn = DateTime::local(2025, 3, 10, 0, 0);
        details.payments.append(payment);
    }
    return details;
}

// Expected texts use the program's own formatter, so these tests pin the amounts and not the way a
// number is written.
QString rsd(qint64 minor)
{
    return formatters::formatCurrency(minor, QStringLiteral("RSD"));
}

} // namespace

// Lets the struct travel through addColumn() and QFETCH. The macro specialises a Qt template and
// has to stand at global scope, after the unnamed namespace.
Q_DECLARE_METATYPE(SettlementCase)

class InvoiceSettlementSummaryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsWhatIsPaidAndWhatRemains_data()
    {
        QTest::addColumn<SettlementCase>("row");
        const QString total = QStringLiteral("Ukupno: ");
        const QString paid = QStringLiteral("Plaćeno: ");
        const QString left = QStringLiteral("Preostalo: ");
        // The status settles it: with no payment rows, paid is still the whole 500000 and 0
        // remains.
        QTest::newRow("paid without payment rows counts as paid in full") << SettlementCase{
            QStringLiteral("paid"), 500000, 0, {}, {total + rsd(500000), paid + rsd(500000), left + rsd(0)}};
        // The 100000 already received is still shown, but the list ends after two lines.
        QTest::newRow("a cancelled invoice has no remaining line") << SettlementCase{
            QStringLiteral("cancelled"), 500000, 0, {100000}, {total + rsd(500000), paid + rsd(100000)}};
        // 500000 - 120000 = 380000.
        QTest::newRow("a sent invoice with a part paid shows the difference") << SettlementCase{
            QStringLiteral("sent"), 500000, 0, {120000}, {total + rsd(500000), paid + rsd(120000), left + rsd(380000)}};
        // Paid is 400000 from the advance plus 100000 from the payment, 500000 in all, which
        // leaves 1000000 - 500000 = 500000.
        QTest::newRow("an advance and a payment add up")
            << SettlementCase{QStringLiteral("sent"),
                              1000000,
                              400000,
                              {100000},
                              {total + rsd(1000000), paid + rsd(500000), left + rsd(500000)}};
        // The difference would be -50000, and the remaining line stops at 0. The paid line is not
        // capped and shows the full 150000.
        QTest::newRow("payments beyond the total leave nothing, never less") << SettlementCase{
            QStringLiteral("paid"), 100000, 0, {150000}, {total + rsd(100000), paid + rsd(150000), left + rsd(0)}};
    }

    void showsWhatIsPaidAndWhatRemains()
    {
        QFETCH(SettlementCase, row);
        const InvoiceDetails details = detailsOf(row);
        QCOMPARE(InvoiceSettlementSummary::amountTexts(details), row.expected);
        InvoiceSettlementSummary summary;
        summary.setDetails(details);
        QCOMPARE(summary.shownTexts(), row.expected);
        QVERIFY(summary.badges());
        // The badges are the list row's.
        QVERIFY(!summary.badges()->view().status.text.isEmpty());
        if (row.status == QStringLiteral("cancelled"))
            QCOMPARE(summary.badges()->view().status.text, QStringLiteral("STORNIRANA"));
    }

    void listRowTakesTheSnapshotNameThenTheClients()
    {
        InvoiceDetails details = detailsOf({QStringLiteral("sent"), 1000, 0, {}, {}});
        QCOMPARE(InvoiceSettlementSummary::listItemOf(details).clientName, QStringLiteral("Klijent d.o.o."));
        // Without the name kept on the invoice the row falls back to the client record, and
        // without that record to an empty name.
        details.invoice.clientName.reset();
        database::Client client;
        client.name = QStringLiteral("Novo ime");
        details.client = client;
        QCOMPARE(InvoiceSettlementSummary::listItemOf(details).clientName, QStringLiteral("Novo ime"));
        details.client.reset();
        QCOMPARE(InvoiceSettlementSummary::listItemOf(details).clientName, QString());
        QVERIFY(!InvoiceSettlementSummary::listItemOf(details).paymentsSumMinor);
    }

    void yearWarning_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<std::optional<QDate>>("issueDate");
        QTest::addColumn<QString>("expected");
        const QString warning =
            QStringLiteral("Godina u broju fakture (2024) razlikuje se od godine datuma izdavanja (2025). "
                           "Proverite podatke.");
        QTest::newRow("another year warns with both")
            << "12/2024" << std::optional<QDate>(QDate(2025, 1, 15)) << warning;
        QTest::newRow("the same year is quiet") << "12/2024" << std::optional<QDate>(QDate(2024, 12, 30)) << QString();
        // "12-A" has no year to compare, so the 2025 date alone must not raise the warning.
        QTest::newRow("no year in the number never warns")
            << "12-A" << std::optional<QDate>(QDate(2025, 1, 15)) << QString();
        QTest::newRow("no issue date is quiet") << "12/2024" << std::optional<QDate>() << QString();
        // The number is read as 3/2024 despite the blanks and still differs from 2025.
        QTest::newRow("blanks around the number are read")
            << " 3/2024 " << std::optional<QDate>(QDate(2025, 2, 1)) << warning;
        // 2200 differs from 2025 too, so silence here shows that the range is checked before the
        // years are compared.
        QTest::newRow("a year outside 1900..2099 is no year")
            << "12/2200" << std::optional<QDate>(QDate(2025, 1, 15)) << QString();
    }

    void yearWarning()
    {
        QFETCH(QString, number);
        QFETCH(std::optional<QDate>, issueDate);
        QFETCH(QString, expected);
        // An absent text becomes an empty string, so one expected column serves both the warning
        // and the quiet rows.
        QCOMPARE(HistoricalYearWarning::text(number, issueDate, InvoiceNumberFormat()).value_or(QString()), expected);
        HistoricalYearWarning widget;
        widget.setInputs(number, issueDate, InvoiceNumberFormat());
        QCOMPARE(widget.shownText(), expected);
        // The widget must be hidden exactly when there is nothing to say.
        QCOMPARE(!widget.isHidden(), !expected.isEmpty());
    }

    void yearWarningReadsTheCompanysFormat()
    {
        // A format that writes the year first: "2024-0012" names 2024.
        const InvoiceNumberFormat format(QString(), 4, 4,
                                         {InvoiceNumberFormat::Element::year, InvoiceNumberFormat::Element::sequence},
                                         QStringLiteral("-"), QStringLiteral("/"));
        const auto text = HistoricalYearWarning::text(QStringLiteral("2024-0012"), QDate(2025, 3, 1), format);
        QVERIFY(text);
        // Finding 2024 in brackets shows that the year was taken from the first part of the
        // number, not from the sequence 0012.
        QVERIFY(text->contains(QStringLiteral("(2024)")));
    }
};

KORVIK_TEST_MAIN(InvoiceSettlementSummaryTest)
#include "invoice_settlement_summary_test.moc"
