/*
 * Checks the money arithmetic of invoices through table-driven Qt Test cases: percentage
 * discounts, gross line amounts, content totals, conversion to RSD and the exchange-rate date and
 * text. Amounts are whole para or cents, quantities thousandths, discounts basis points and rates
 * millionths, so each expected figure is an exact integer. Small helpers build item drafts and
 * contents, and one shared case list feeds the totals test, which compares several routes to the
 * same number. Rows near the 64-bit limit separate amounts that must come out exactly from those
 * that must be refused with an exception.
 */
#include "core/errors/errors.h"
#include "features/invoices/domain/invoice_content.h"
#include "features/invoices/domain/invoice_discount.h"
#include "features/invoices/domain/invoice_document_line.h"
#include "features/invoices/domain/invoice_exchange_rate_policy.h"
#include "test_main.h"

#include <limits>
#include <numeric>

using korvik::DateTime;
using namespace korvik::invoices;

namespace {

// Being odd, this value also tests rounding: half of it ends in .5, so the expected half discount
// is 4611686018427387904, one above the truncated half.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// Quantities are in thousandths, so 1000 is one unit and 2500 is two and a half. A discount of
// 1000 basis points is 10 %. The optional last argument is the unit price in ten-thousandths of
// the currency unit, which takes precedence over unitPriceMinor when it is set.
InvoiceItemDraft item(qint64 quantityMilli, qint64 unitPriceMinor, qint64 discountBasisPoints = 0,
                      std::optional<qint64> tenThousandths = std::nullopt)
{
    InvoiceItemDraft draft;
    draft.description = QStringLiteral("Usluga");
    draft.quantityMilli = quantityMilli;
    draft.unitPriceMinor = unitPriceMinor;
    draft.unitPriceTenThousandths = tenThousandths;
    draft.discountBasisPoints = discountBasisPoints;
    return draft;
}

// A content case: its items and discounts, and what the document must come to.
struct ContentCase
{
    const char *name;
    InvoiceType type;
    QList<InvoiceItemDraft> items;
    // Goes into simpleDiscountBasisPoints whatever the type, so a detailed case can carry 5000
    // here and prove that it changes nothing.
    qint64 documentDiscountBasisPoints;
    // Taken off after the percentage discounts and spread over the lines by weight: 400 off 1000 +
    // 3000 leaves 3600, of which the first line gets 3600 x 1000 / 4000 = 900 and the second 2700.
    qint64 fixedDiscountRsdMinor;
    // The sum once percentage discounts are off but the fixed discount is not; it differs from
    // total only where fixedDiscountRsdMinor is not zero.
    qint64 beforeFixed;
    qint64 total;
    // One entry for each item, in item order, adding up to total. The totals test reads this list
    // by item index, so a shorter list would be read past its end.
    QList<qint64> lineTotals;
};

const QList<ContentCase> &contentCases()
{
    // Built once on the first call and then shared, so references to its elements stay valid for
    // the whole run. In the item-discount case 2,5 x 1000 less 10 % gives 2250, and 999 less 12,5
    // % (124,875, rounded to 125) gives 874.
    static const QList<ContentCase> cases{
        {"simple, no discount",
         InvoiceType::simple,
         {item(1000, 15000), item(1000, 5000)},
         0,
         0,
         20000,
         20000,
         {15000, 5000}},
        {"simple, ten percent shared in proportion",
         InvoiceType::simple,
         {item(1000, 100), item(1000, 200), item(1000, 300)},
         1000,
         0,
         540,
         540,
         {90, 180, 270}},
        // 3 para at 50 % is 1 para (2 para discount, rounded half up); the cumulative
        // shares 0.33, 0.67 and 1 round to 0, 1 and 1.
        {"simple, rounding of the shares",
         InvoiceType::simple,
         {item(1000, 1), item(1000, 1), item(1000, 1)},
         5000,
         0,
         1,
         1,
         {0, 1, 0}},
        {"simple, fixed discount",
         InvoiceType::simple,
         {item(1000, 1000), item(1000, 3000)},
         0,
         400,
         4000,
         3600,
         {900, 2700}},
        // The item discounts count on a detailed document; the document's own does not.
        {"detailed, item discounts",
         InvoiceType::detailed,
         {item(2500, 1000, 1000), item(1000, 999, 1250)},
         5000,
         0,
         2250 + 874,
         2250 + 874,
         {2250, 874}},
        {"detailed, ten-thousandths price",
         InvoiceType::detailed,
         {item(3000, 1235, 0, 123450)},
         0,
         0,
         3704,
         3704,
         {3704}},
        {"detailed, hundred percent",
         InvoiceType::detailed,
         {item(1000, 5000, 10000), item(1000, 700)},
         0,
         0,
         700,
         700,
         {0, 700}},
        {"no items", InvoiceType::detailed, {}, 0, 0, 0, 0, {}},
        {"items worth nothing", InvoiceType::simple, {item(0, 5000), item(1000, 0)}, 0, 0, 0, 0, {0, 0}},
    };
    return cases;
}

// Market, currency and exchange rate keep their defaults, which is why the case list holds no RSD
// figure of its own.
InvoiceContent contentOf(const ContentCase &c)
{
    InvoiceContent content;
    content.invoiceType = c.type;
    content.items = c.items;
    content.simpleDiscountBasisPoints = c.documentDiscountBasisPoints;
    content.fixedDiscountRsdMinor = c.fixedDiscountRsdMinor;
    return content;
}

} // namespace

// Qt Test pairs the slots by name: before X it runs X_data, then calls X once for each row of that
// table. A _data slot whose name no longer matches its test leaves the test without rows, and its
// QFETCH calls fail.
class InvoiceMoneyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesDiscounts_data();
    void parsesDiscounts();
    void formatsDiscounts_data();
    void formatsDiscounts();
    void discountAmountIsExactForAnySize_data();
    void discountAmountIsExactForAnySize();
    void refusesDiscountsOutsideTheRange_data();
    void refusesDiscountsOutsideTheRange();
    void grossAmountOfALine_data();
    void grossAmountOfALine();
    void refusesALineAmountBeyond64Bits_data();
    void refusesALineAmountBeyond64Bits();
    void contentTotalsAndLineTotalsAddUp_data();
    void contentTotalsAndLineTotalsAddUp();
    void lineTotalsAddUpForManyUnevenLines();
    void lineTotalOfAMissingItemIsRefused();
    void accountingAmountInRsd_data();
    void accountingAmountInRsd();
    void refusesAnRsdAmountBeyond64Bits();
    void rateDateMatchesTheIssueDay_data();
    void rateDateMatchesTheIssueDay();
    void formatsRates_data();
    void formatsRates();
};

// Text in percent becomes basis points: "12,5" is 12 x 100 + 50 = 1250. One or two decimals are
// accepted after a comma or a point, and the value may not exceed 10000.
void InvoiceMoneyTest::parsesDiscounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("basisPoints");
    // Cells are matched to their column by exact type, so a refusal has to be streamed as an empty
    // optional of the same type as the accepted values.
    const std::optional<qint64> refused;
    QTest::newRow("comma, one decimal") << "12,5" << std::optional<qint64>(1250);
    QTest::newRow("point, two decimals") << "12.50" << std::optional<qint64>(1250);
    QTest::newRow("small fraction") << "7.25" << std::optional<qint64>(725);
    QTest::newRow("hundred") << "100" << std::optional<qint64>(10000);
    QTest::newRow("hundred with decimals") << "100,00" << std::optional<qint64>(10000);
    QTest::newRow("zero") << "0" << std::optional<qint64>(0);
    QTest::newRow("blanks around") << "  5 " << std::optional<qint64>(500);
    QTest::newRow("above hundred by a hundredth") << "100,01" << refused;
    QTest::newRow("above hundred") << "101" << refused;
    // A thousand percent is out of range anyway; the row also covers a whole part longer than the
    // three digits of "100".
    QTest::newRow("four digits") << "1000" << refused;
    QTest::newRow("three decimals") << "12,345" << refused;
    // A point is a decimal mark here and not a thousands separator, so this is not read as 1234
    // but refused for its third decimal.
    QTest::newRow("three decimals with a point") << "1.234" << refused;
    QTest::newRow("negative") << "-5" << refused;
    QTest::newRow("percent sign") << "12%" << refused;
    QTest::newRow("empty") << "" << refused;
    QTest::newRow("no whole part") << ",5" << refused;
    QTest::newRow("no decimals after the mark") << "5," << refused;
    // Arabic-Indic digits for 12. Unicode classes them as digits, so a check by Unicode category
    // would let them in; just 0 to 9 count.
    QTest::newRow("non-ascii digits") << "\u0661\u0662" << refused;
}

void InvoiceMoneyTest::parsesDiscounts()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, basisPoints);
    // Compares whole optionals, so a refused text and a parsed zero are different results.
    QCOMPARE(InvoiceDiscount::parse(text), basisPoints);
}

// The text has two decimals and a comma, with the fraction padded: 5 basis points are 0 whole and
// 05 hundredths, "0,05" and not "0,5", which would read back as 50.
void InvoiceMoneyTest::formatsDiscounts_data()
{
    QTest::addColumn<qint64>("basisPoints");
    QTest::addColumn<QString>("text");
    QTest::newRow("twelve and a half") << qint64(1250) << "12,50";
    QTest::newRow("small") << qint64(725) << "7,25";
    QTest::newRow("zero") << qint64(0) << "0,00";
    QTest::newRow("hundred") << qint64(10000) << "100,00";
    QTest::newRow("one basis point") << qint64(5) << "0,05";
}

void InvoiceMoneyTest::formatsDiscounts()
{
    QFETCH(qint64, basisPoints);
    QFETCH(QString, text);
    QCOMPARE(InvoiceDiscount::format(basisPoints), text);
    // Whatever format writes, parse must turn back into the same number, so a change to the mark
    // or the count of decimals has to be made on both sides.
    QCOMPARE(InvoiceDiscount::parse(text), std::optional<qint64>(basisPoints));
}

// The discount is amount x basis points / 10000, rounded half up: 12345 x 1000 / 10000 = 1234,5
// becomes 1235, while 1 x 4999 / 10000 stays below a half and becomes 0.
void InvoiceMoneyTest::discountAmountIsExactForAnySize_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("basisPoints");
    QTest::addColumn<qint64>("discount");
    QTest::newRow("ten percent") << qint64(12345) << qint64(1000) << qint64(1235);
    QTest::newRow("half a para rounds up") << qint64(1) << qint64(5000) << qint64(1);
    QTest::newRow("just below half") << qint64(1) << qint64(4999) << qint64(0);
    QTest::newRow("nothing off") << qint64(99999) << qint64(0) << qint64(0);
    QTest::newRow("zero amount") << qint64(0) << qint64(10000) << qint64(0);
    // amount x basis points leaves 64 bits long before the result does.
    QTest::newRow("largest amount, half") << kMax << qint64(5000) << qint64(4611686018427387904);
    QTest::newRow("largest amount, all of it") << kMax << qint64(10000) << kMax;
}

void InvoiceMoneyTest::discountAmountIsExactForAnySize()
{
    QFETCH(qint64, amount);
    QFETCH(qint64, basisPoints);
    QFETCH(qint64, discount);
    QCOMPARE(InvoiceDiscount::amount(amount, basisPoints), discount);
    // Net is what the rounded discount leaves, not a rounding of its own: 12345 at 10 % is 12345 -
    // 1235 = 11110. Rounding 11110,5 separately would give 11111, and the two parts would no
    // longer add up to the amount.
    QCOMPARE(InvoiceDiscount::net(amount, basisPoints), amount - discount);
}

// Each row breaks a single bound by one step, next to the values 0 and 10000 that are still
// accepted.
void InvoiceMoneyTest::refusesDiscountsOutsideTheRange_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("basisPoints");
    QTest::newRow("negative basis points") << qint64(100) << qint64(-1);
    QTest::newRow("above hundred percent") << qint64(100) << qint64(10001);
    QTest::newRow("negative amount") << qint64(-1) << qint64(1000);
}

void InvoiceMoneyTest::refusesDiscountsOutsideTheRange()
{
    QFETCH(qint64, amount);
    QFETCH(qint64, basisPoints);
    const QString text = QStringLiteral("Rabat mora biti od 0 do 100%, a iznos nenegativan.");
    // The first pass calls amount and the second net, since both must refuse the same input with
    // the same text.
    for (int net = 0; net < 2; ++net) {
        try {
            net ? InvoiceDiscount::net(amount, basisPoints) : InvoiceDiscount::amount(amount, basisPoints);
            // Reached only when nothing was thrown. An exception of another type passes the catch
            // below and fails the test as well.
            QFAIL("the discount was not refused");
        } catch (const korvik::ArgumentError &error) {
            QCOMPARE(error.message(), text);
        }
    }
}

// Gross is quantity x price / 1000 with the fraction cut off: 2345 x 1999 = 4687655 gives 4687.
// The ten-thousandths price divides by 100000 instead and rounds half up, so the two routes differ
// in rounding as well as in scale.
void InvoiceMoneyTest::grossAmountOfALine_data()
{
    QTest::addColumn<qint64>("quantityMilli");
    QTest::addColumn<qint64>("unitPriceMinor");
    QTest::addColumn<std::optional<qint64>>("tenThousandths");
    QTest::addColumn<qint64>("gross");
    const std::optional<qint64> none;
    QTest::newRow("one and a half units") << qint64(1500) << qint64(1000) << none << qint64(1500);
    QTest::newRow("truncated, not rounded") << qint64(1) << qint64(999) << none << qint64(0);
    QTest::newRow("three decimals of quantity") << qint64(2345) << qint64(1999) << none << qint64(4687);
    // 12,345 a unit: (1000 x 123450 + 50000) / 100000 = 1235 para.
    QTest::newRow("ten-thousandths price")
        << qint64(1000) << qint64(1235) << std::optional<qint64>(123450) << qint64(1235);
    // The precise price is multiplied before it is rounded: 3000 x 123450 / 100000 = 3703,5, so
    // 3704. Three times the already rounded 1235 would give 3705.
    QTest::newRow("ten-thousandths over three units")
        << qint64(3000) << qint64(1235) << std::optional<qint64>(123450) << qint64(3704);
    // A minor price of zero shows that it is not consulted: 1000 x 10000 / 100000 = 100.
    QTest::newRow("ten-thousandths wins over minor units")
        << qint64(1000) << qint64(0) << std::optional<qint64>(10000) << qint64(100);
    // 10 units at 10^16 para: the product 10^20 needs more than 64 bits, the amount does not.
    QTest::newRow("product beyond 64 bits, amount within")
        << qint64(10000) << qint64(10000000000000000) << none << qint64(100000000000000000);
}

// The free function, the document line and the item draft must give the same gross amount, or a
// draft and the document made from it would show different figures.
void InvoiceMoneyTest::grossAmountOfALine()
{
    QFETCH(qint64, quantityMilli);
    QFETCH(qint64, unitPriceMinor);
    QFETCH(std::optional<qint64>, tenThousandths);
    QFETCH(qint64, gross);
    QCOMPARE(lineGrossAmountMinor(quantityMilli, unitPriceMinor, tenThousandths), gross);

    InvoiceDocumentLine line;
    line.quantityMilli = quantityMilli;
    line.unitPriceMinor = unitPriceMinor;
    line.unitPriceTenThousandths = tenThousandths;
    QCOMPARE(line.grossAmountMinor(), gross);
    QCOMPARE(item(quantityMilli, unitPriceMinor, 0, tenThousandths).grossAmountMinor(), gross);
}

// What counts is the amount after the division, not the product. The first row comes to 10^22 /
// 1000 = 10^19, just over the limit of about 9,22 x 10^18.
void InvoiceMoneyTest::refusesALineAmountBeyond64Bits_data()
{
    QTest::addColumn<qint64>("quantityMilli");
    QTest::addColumn<qint64>("unitPriceMinor");
    QTest::addColumn<std::optional<qint64>>("tenThousandths");
    QTest::newRow("1000 units at 10^16 para")
        << qint64(1000000) << qint64(10000000000000000) << std::optional<qint64>();
    QTest::newRow("largest quantity and price") << kMax << kMax << std::optional<qint64>();
    QTest::newRow("ten-thousandths") << kMax << qint64(0) << std::optional<qint64>(kMax);
    // The lower bound is guarded too: a price of -10000 over 1000 leaves minus ten times the
    // largest value.
    QTest::newRow("negative beyond 64 bits") << kMax << qint64(-10000) << std::optional<qint64>();
}

void InvoiceMoneyTest::refusesALineAmountBeyond64Bits()
{
    QFETCH(qint64, quantityMilli);
    QFETCH(qint64, unitPriceMinor);
    QFETCH(std::optional<qint64>, tenThousandths);
    const QString text = QStringLiteral("Iznos stavke je prevelik. Proverite količinu i cenu.");
    try {
        // The result is dropped on purpose, as the call has to throw before it can return one.
        lineGrossAmountMinor(quantityMilli, unitPriceMinor, tenThousandths);
        QFAIL("a wrapped amount came back");
    } catch (const korvik::RangeError &error) {
        QCOMPARE(error.message(), text);
    }

    // The content's totals refuse the same way instead of summing a wrapped number.
    InvoiceContent content;
    content.items = {item(quantityMilli, unitPriceMinor, 0, tenThousandths)};
    QVERIFY_THROWS_EXCEPTION(korvik::RangeError, content.totalAmountMinor());
    QVERIFY_THROWS_EXCEPTION(korvik::RangeError, content.lineTotalsMinor());
}

// A row carries just an index into contentCases(), with the case name as its tag, so the table
// needs a single int column and a new case needs no change here.
void InvoiceMoneyTest::contentTotalsAndLineTotalsAddUp_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < contentCases().size(); ++i)
        QTest::newRow(contentCases().at(i).name) << i;
}

void InvoiceMoneyTest::contentTotalsAndLineTotalsAddUp()
{
    QFETCH(int, index);
    const ContentCase &c = contentCases().at(index);
    const InvoiceContent content = contentOf(c);
    QCOMPARE(content.beforeFixedDiscountMinor(), c.beforeFixed);
    QCOMPARE(content.totalAmountMinor(), c.total);
    QCOMPARE(content.lineTotalsMinor(), c.lineTotals);
    for (qsizetype i = 0; i < c.items.size(); ++i)
        QCOMPARE(content.lineTotalMinor(i), c.lineTotals.at(i));
    const QList<qint64> totals = content.lineTotalsMinor();
    // The start value sets the type of the running sum; a plain 0 would add the amounts up as int
    // and cut large ones.
    QCOMPARE(std::accumulate(totals.begin(), totals.end(), qint64(0)), content.totalAmountMinor());
    // The one-pass figures are the same figures.
    const InvoiceContent::Amounts amounts = content.amounts();
    QCOMPARE(amounts.beforeFixedDiscountMinor, c.beforeFixed);
    QCOMPARE(amounts.totalMinor, c.total);
    // Compared with the separate method instead of a fixed number, so this holds for whichever
    // market and rate the content has by default.
    QCOMPARE(amounts.accountingRsdMinor, content.accountingAmountRsdMinor());
    QCOMPARE(amounts.lineTotalsMinor, c.lineTotals);
}

// Runs the same lines through each invoice type and checks the one rule that must survive any
// rounding: the line totals add up to the document total, with no para lost or gained.
void InvoiceMoneyTest::lineTotalsAddUpForManyUnevenLines()
{
    // Prime amounts and an odd discount leave a remainder on nearly every line.
    for (const InvoiceType type : InvoiceType::values()) {
        InvoiceContent content;
        content.invoiceType = type;
        content.simpleDiscountBasisPoints = 1333;
        // Quantity, price and discount all change with the index, giving lines such as 1,007 units
        // at 114 with 2,71 % off. The modulo keeps the discount within 0 to 10000, the range the
        // discount functions accept.
        for (int i = 0; i < 37; ++i)
            content.items << item(1000 + 7 * i, 101 + 13 * i, (i * 271) % 10001);
        const QList<qint64> totals = content.lineTotalsMinor();
        QCOMPARE(std::accumulate(totals.begin(), totals.end(), qint64(0)), content.totalAmountMinor());
        // A correct sum alone could hide a line pushed below zero to absorb the remainder. Shares
        // taken as differences of a rounded running sum cannot do that, because the running sum
        // never falls.
        for (const qint64 total : totals)
            QVERIFY(total >= 0);
    }
}

// Positions count from zero, so with one item 1 is the first index past the end; -1 covers the
// other side. Both are refused with an ArgumentError rather than given a total of zero.
void InvoiceMoneyTest::lineTotalOfAMissingItemIsRefused()
{
    InvoiceContent content;
    content.items = {item(1000, 100)};
    QVERIFY_THROWS_EXCEPTION(korvik::ArgumentError, content.lineTotalMinor(1));
    QVERIFY_THROWS_EXCEPTION(korvik::ArgumentError, content.lineTotalMinor(-1));
}

// The rate is in millionths, so 100,00 EUR at 117,1234 is 10000 x 117123400 / 1000000 = 1171234
// para. A foreign document without a rate gives 0 and does not throw, so callers can't tell that
// from a zero amount by the figure alone.
void InvoiceMoneyTest::accountingAmountInRsd_data()
{
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<qint64>("priceMinor");
    QTest::addColumn<qint64>("rateScaled");
    QTest::addColumn<qint64>("rsd");
    QTest::newRow("domestic ignores the rate") << false << qint64(123456) << qint64(117123400) << qint64(123456);
    QTest::newRow("foreign, whole") << true << qint64(10000) << qint64(117123400) << qint64(1171234);
    // 0,05 EUR at 117,1 is 5,855 RSD: 585,5 para rounds half up to 586.
    QTest::newRow("foreign, half rounds up") << true << qint64(5) << qint64(117100000) << qint64(586);
    QTest::newRow("foreign, below half") << true << qint64(5) << qint64(117099999) << qint64(585);
    QTest::newRow("foreign without a rate yet") << true << qint64(10000) << qint64(0) << qint64(0);
    // 10^16 para x 10^8 already needs 128 bits; the RSD amount fits.
    QTest::newRow("product beyond 64 bits, amount within")
        << true << qint64(10000000000000000) << qint64(100000000) << qint64(1000000000000000000);
}

void InvoiceMoneyTest::accountingAmountInRsd()
{
    QFETCH(bool, foreign);
    QFETCH(qint64, priceMinor);
    QFETCH(qint64, rateScaled);
    QFETCH(qint64, rsd);
    InvoiceContent content;
    content.market = foreign ? InvoiceMarket::foreign : InvoiceMarket::domestic;
    content.currency = foreign ? QStringLiteral("EUR") : QStringLiteral("RSD");
    content.exchangeRateScaled = rateScaled;
    // One unit without a discount, so the content total is exactly priceMinor and the row tests
    // the conversion alone.
    content.items = {item(1000, priceMinor)};
    QCOMPARE(content.accountingAmountRsdMinor(), rsd);
    QCOMPARE(content.amounts().accountingRsdMinor, rsd);
}

void InvoiceMoneyTest::refusesAnRsdAmountBeyond64Bits()
{
    InvoiceContent content;
    content.market = InvoiceMarket::foreign;
    content.exchangeRateScaled = 1000000000; // 1000 RSD a unit
    content.items = {item(1000, 100000000000000000)};
    // The total in the document's own currency still fits, which pins the refusal below on the
    // conversion: 10^17 x 1000 = 10^20.
    QCOMPARE(content.totalAmountMinor(), qint64(100000000000000000));
    try {
        content.accountingAmountRsdMinor();
        QFAIL("a wrapped RSD amount came back");
    } catch (const korvik::RangeError &error) {
        QCOMPARE(error.message(), QStringLiteral("Iznos u dinarima je prevelik. Proverite iznos i kurs."));
    }
}

// The rule compares calendar days in local time, not instants or the distance between them. A
// missing rate date never matches.
void InvoiceMoneyTest::rateDateMatchesTheIssueDay_data()
{
    QTest::addColumn<std::optional<DateTime>>("rateDate");
    QTest::addColumn<DateTime>("issueDate");
    QTest::addColumn<bool>("matches");
    const DateTime issue = DateTime::local(2025, 3, 5);
    QTest::newRow("same day, other time")
        << std::optional<DateTime>(DateTime::local(2025, 3, 5, 23, 59)) << issue << true;
    QTest::newRow("no rate date") << std::optional<DateTime>() << issue << false;
    // Barely a minute before the issue date's midnight, yet another day; a check for less than 24
    // hours between the two would wrongly accept it.
    QTest::newRow("day before") << std::optional<DateTime>(DateTime::local(2025, 3, 4, 23, 59)) << issue << false;
    // 23:30 UTC on the 4th is already the 5th in Belgrade.
    QTest::newRow("utc value read as local day")
        << std::optional<DateTime>(DateTime::utc(2025, 3, 4, 23, 30)) << issue << true;
    // Clocks jump from 2 to 3 that night, so 04:00 is only three hours after midnight and the day
    // has 23 hours. Day arithmetic with a fixed 24 hours would be off here.
    QTest::newRow("day of the spring change")
        << std::optional<DateTime>(DateTime::local(2025, 3, 30, 4)) << DateTime::local(2025, 3, 30) << true;
}

void InvoiceMoneyTest::rateDateMatchesTheIssueDay()
{
    QFETCH(std::optional<DateTime>, rateDate);
    QFETCH(DateTime, issueDate);
    QFETCH(bool, matches);
    QCOMPARE(InvoiceExchangeRatePolicy::matches(rateDate, issueDate), matches);
}

// All six decimals are written, trailing zeros included, and the fraction is padded on the left: 5
// millionths are "0,000005".
void InvoiceMoneyTest::formatsRates_data()
{
    QTest::addColumn<qint64>("rateScaled");
    QTest::addColumn<QString>("text");
    QTest::newRow("central bank rate") << qint64(117123400) << "117,123400";
    QTest::newRow("domestic") << qint64(1000000) << "1,000000";
    QTest::newRow("none yet") << qint64(0) << "0,000000";
    QTest::newRow("smallest step") << qint64(5) << "0,000005";
}

void InvoiceMoneyTest::formatsRates()
{
    QFETCH(qint64, rateScaled);
    QFETCH(QString, text);
    QCOMPARE(InvoiceExchangeRatePolicy::format(rateScaled), text);
}

// The moc include has to follow the class: Q_OBJECT in a .cpp file puts the generated meta-object
// code into that .moc, and without it the test does not link.
KORVIK_TEST_GUILESS_MAIN(InvoiceMoneyTest)
#include "invoice_money_test.moc"
