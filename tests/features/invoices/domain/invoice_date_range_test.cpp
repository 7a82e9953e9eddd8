/*
 * Runs invoiceDatePickerRange through a table of current dates and checks both ends of the range
 * it returns. The standing range is 1 January 2000 to 1 January 2100, and a current date outside
 * it moves just the nearer end: 31.12.1998 becomes the first day while the last day stays
 * 1.1.2100.
 */
#include "test_main.h"

#include "features/invoices/domain/invoice_date_range.h"

#include <QTest>

using korvik::invoices::invoiceDatePickerRange;

class InvoiceDateRangeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void range_data()
    {
        QTest::addColumn<QDate>("current");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("no date") << QDate() << QDate(2000, 1, 1) << QDate(2100, 1, 1);
        QTest::newRow("inside") << QDate(2025, 6, 30) << QDate(2000, 1, 1) << QDate(2100, 1, 1);
        QTest::newRow("the first day") << QDate(2000, 1, 1) << QDate(2000, 1, 1) << QDate(2100, 1, 1);
        QTest::newRow("the last day") << QDate(2100, 1, 1) << QDate(2000, 1, 1) << QDate(2100, 1, 1);
        QTest::newRow("an old historical date") << QDate(1998, 12, 31) << QDate(1998, 12, 31) << QDate(2100, 1, 1);
        QTest::newRow("a day after the last") << QDate(2100, 1, 2) << QDate(2000, 1, 1) << QDate(2100, 1, 2);
    }
    void range()
    {
        QFETCH(QDate, current);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        // The table holds plain QDate values, so an invalid one stands for no date and is handed
        // over as nullopt.
        const auto range = invoiceDatePickerRange(current.isValid() ? std::optional<QDate>(current) : std::nullopt);
        QCOMPARE(range.first, first);
        QCOMPARE(range.last, last);
    }
};

KORVIK_TEST_GUILESS_MAIN(InvoiceDateRangeTest)
#include "invoice_date_range_test.moc"
