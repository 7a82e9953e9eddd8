/*
 * Checks that a quantity held in thousandths is written with a decimal point, no grouping and no
 * trailing zeros, and that the decimal parser reads the same text back at scale 3.
 */
#include "core/formatters/currency_formatter.h"
#include "core/formatters/quantity_formatter.h"
#include "test_main.h"

#include <limits>

using namespace korvik::formatters;

class QuantityFormatterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatsQuantities_data();
    void formatsQuantities();
};

void QuantityFormatterTest::formatsQuantities_data()
{
    QTest::addColumn<qint64>("thousandths");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << qint64(1000) << "1";
    QTest::newRow("half") << qint64(1500) << "1.5";
    QTest::newRow("quarter") << qint64(1250) << "1.25";
    // Just the zeros at the end of the fraction may go: 1005 is 1 and 005, and dropping the inner
    // zeros would turn it into 1.5.
    QTest::newRow("leading zeros kept") << qint64(1005) << "1.005";
    QTest::newRow("below one") << qint64(999) << "0.999";
    QTest::newRow("negative fraction") << qint64(-250) << "-0.25";
    QTest::newRow("negative whole") << qint64(-1000) << "-1";
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("no grouping") << qint64(1234567000) << "1234567";
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << "-9223372036854775.808";
}

void QuantityFormatterTest::formatsQuantities()
{
    QFETCH(qint64, thousandths);
    QFETCH(QString, text);
    // Going back, 1.5 at scale 3 is padded to 1500, so the trimmed zeros lose nothing.
    QCOMPARE(formatQuantity(thousandths), text);
    // The text is read back unchanged (the most negative value's magnitude does not fit).
    if (thousandths != std::numeric_limits<qint64>::min())
        QCOMPARE(parseDecimalToMinor(text, 3), std::optional<qint64>(thousandths));
}

KORVIK_TEST_GUILESS_MAIN(QuantityFormatterTest)
#include "quantity_formatter_test.moc"
