/*
 * Checks that signed amounts in minor units become grouped text with a currency code, and that
 * typed decimal text becomes a scaled integer or an empty optional. Each `_data` slot fills a
 * table, and Qt Test runs the slot of the same name once per row, fetching columns by name. The
 * rows cluster around the ends of the 64-bit range, since both directions work in integers.
 */
#include "core/errors/errors.h"
#include "core/formatters/currency_formatter.h"
#include "test_main.h"

#include <limits>

using namespace korvik::formatters;

namespace {
// The formatter joins number and code with a no-break space, so an expected text with a plain
// space would fail even though it looks the same on screen.
const QString nbsp = QStringLiteral("\u00A0");
}

class CurrencyFormatterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatsMoney_data();
    void formatsMoney();
    void parsesDecimals_data();
    void parsesDecimals();
    void refusesAnUnusableScale();
};

void CurrencyFormatterTest::formatsMoney_data()
{
    // The column type must match what the rows stream in, which is why amounts are wrapped in
    // `qint64(...)`: a bare literal would be stored as an int and rejected.
    QTest::addColumn<qint64>("amountMinor");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("rsd grouped") << qint64(123456) << "RSD"
                                 << "1.234,56" + nbsp + "RSD";
    // The whole part is zero here, so the minus sign has to come from the amount itself and not
    // from the whole part.
    QTest::newRow("rsd small negative") << qint64(-5) << "RSD"
                                        << "-0,05" + nbsp + "RSD";
    QTest::newRow("rsd zero") << qint64(0) << "RSD"
                              << "0,00" + nbsp + "RSD";
    QTest::newRow("eur million") << qint64(100000000) << "EUR"
                                 << "1.000.000,00" + nbsp + "EUR";
    // Past 2^53 a double loses para; the integer path keeps every digit.
    QTest::newRow("rsd beyond double precision") << qint64(9007199254740993) << "RSD"
                                                 << "90.071.992.547.409,93" + nbsp + "RSD";
    // The magnitude of this value is one more than qint64 can hold, so plain negation before
    // splitting off the digits would overflow.
    QTest::newRow("rsd most negative") << std::numeric_limits<qint64>::min() << "RSD"
                                       << "-92.233.720.368.547.758,08" + nbsp + "RSD";
}

void CurrencyFormatterTest::formatsMoney()
{
    QFETCH(qint64, amountMinor);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QCOMPARE(formatCurrency(amountMinor, code), text);
    if (code == QLatin1String("RSD"))
        QCOMPARE(formatRsd(amountMinor), text);
}

void CurrencyFormatterTest::parsesDecimals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scale");
    QTest::addColumn<std::optional<qint64>>("result");
    const std::optional<qint64> absent;
    QTest::newRow("comma decimal, point thousands") << "1.234,56" << 2 << std::optional<qint64>(123456);
    QTest::newRow("point decimal") << "1234.56" << 2 << std::optional<qint64>(123456);
    // A plain space inside the number is skipped, and the single decimal is padded to the scale: 5
    // becomes 50 hundredths.
    QTest::newRow("inner space, one decimal") << "1 234,5" << 2 << std::optional<qint64>(123450);
    QTest::newRow("negative") << "-0,5" << 2 << std::optional<qint64>(-50);
    QTest::newRow("spaces around") << "  12 \t" << 2 << std::optional<qint64>(1200);
    // Surplus decimals are refused, not rounded. The same text is accepted at scale 3 in the next
    // row.
    QTest::newRow("three decimals at scale 2") << "1.234" << 2 << absent;
    QTest::newRow("three decimals at scale 3") << "1.234" << 3 << std::optional<qint64>(1234);
    // With a comma present the point counts as a thousands separator, which leaves 12,34567: five
    // decimals, too many for scale 2.
    QTest::newRow("comma makes point a separator") << "12,345.67" << 2 << absent;
    QTest::newRow("two commas") << "1,2,3" << 2 << absent;
    QTest::newRow("trailing point") << "1." << 2 << absent;
    QTest::newRow("leading comma") << ",5" << 2 << absent;
    QTest::newRow("empty") << "" << 2 << absent;
    QTest::newRow("whole part beyond 64 bits") << "9223372036854775808" << 2 << absent;
    QTest::newRow("plus sign") << "+5" << 2 << absent;
    QTest::newRow("letters") << "12a" << 2 << absent;
    QTest::newRow("inner no-break space") << "1\u00A0234" << 2 << absent;
    QTest::newRow("non-ascii digits") << "\u0661\u0662" << 2 << absent;
    QTest::newRow("unit price") << "12,3456" << 4 << std::optional<qint64>(123456);
    // Four decimals at scale 6 are padded with two zeros: 117,1234 becomes 117123400.
    QTest::newRow("exchange rate") << "117,1234" << 6 << std::optional<qint64>(117123400);
    // The whole part fits 64 bits but the scaled value does not: refused, never wrapped.
    QTest::newRow("scaled value overflows") << "92233720368547759" << 2 << absent;
    // 92233720368547758 times 100 still fits; adding 8 gives 9223372036854775808, one past the
    // maximum. The next row, with 07, lands exactly on it.
    QTest::newRow("scaled value overflows by the fraction") << "92233720368547758,08" << 2 << absent;
    QTest::newRow("largest scaled value")
        << "92233720368547758,07" << 2 << std::optional<qint64>(std::numeric_limits<qint64>::max());
    QTest::newRow("largest negative scaled value")
        << "-92233720368547758,07" << 2 << std::optional<qint64>(-std::numeric_limits<qint64>::max());
}

void CurrencyFormatterTest::parsesDecimals()
{
    QFETCH(QString, text);
    QFETCH(int, scale);
    QFETCH(std::optional<qint64>, result);
    QCOMPARE(parseDecimalToMinor(text, scale), result);
}

void CurrencyFormatterTest::refusesAnUnusableScale()
{
    QVERIFY_THROWS_EXCEPTION(korvik::ArgumentError, parseDecimalToMinor(QStringLiteral("1"), 0));
    // 10^18 is the largest power of ten that fits in qint64, so scale 19 has no usable multiplier.
    QVERIFY_THROWS_EXCEPTION(korvik::ArgumentError, parseDecimalToMinor(QStringLiteral("1"), 19));
}

KORVIK_TEST_GUILESS_MAIN(CurrencyFormatterTest)
#include "currency_formatter_test.moc"
