/*
 * Checks how invoice numbers are written, read back and shown. A format made of label, sequence
 * and year turns a number into text, and the parser must recover the sequence from it, either
 * strictly by that format or, without one, by weighing the runs of digits. Further tables cover
 * reading the year out of older numbers and choosing the label a document is shown under. Two
 * shared formats, one with a label and four-digit years and one with two-digit years, serve most
 * of the tables.
 */
#include "core/database/rows/company.h"
#include "features/invoices/domain/invoice_number_format.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "invoice_fixtures.h"
#include "test_main.h"

using korvik::DateTime;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using Element = InvoiceNumberFormat::Element;

namespace {

// The arguments are the label, the least count of sequence digits, the count of year digits, the
// order of the elements and the two separators, so number 7 of 2025 reads "INV-007/2025".
const InvoiceNumberFormat inv3(QStringLiteral("INV"), 3, 4, {Element::label, Element::sequence, Element::year},
                               QStringLiteral("-"), QStringLiteral("/"));
// One digit at least means no padding, so number 7 of 2025 reads "7/25".
const InvoiceNumberFormat twoDigitYears(QString(), 1, 2, {Element::sequence, Element::year}, QStringLiteral("/"),
                                        QString());

// The stored form of inv3. The blanks around the label are deliberate: the result equals inv3 only
// if fromCompany trims them.
korvik::database::Company companyRow()
{
    korvik::database::Company company;
    company.invoiceNumberPrefix = QStringLiteral(" INV ");
    company.invoiceNumberDigits = 3;
    company.invoiceYearDigits = 4;
    // The order is kept as codes separated by commas and has to be split and mapped to elements.
    company.invoiceNumberOrder = QStringLiteral("label,sequence,year");
    company.invoiceSeparator1 = QStringLiteral("-");
    company.invoiceSeparator2 = QStringLiteral("/");
    return company;
}

} // namespace

class InvoiceNumberingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatsNumbers_data();
    void formatsNumbers();
    void readsTheFormatFromTheCompanyRow();
    void parsesSequenceWithoutFormat_data();
    void parsesSequenceWithoutFormat();
    void parsesSequenceWithFormat_data();
    void parsesSequenceWithFormat();
    void readsTheHistoricalYear_data();
    void readsTheHistoricalYear();
    void labelsDocuments_data();
    void labelsDocuments();
};

// Elements are joined in their order, the first separator after the first element written and the
// second after the next. Padding is a least width and never cuts: 7 becomes 007, while 1234 keeps
// its four digits.
void InvoiceNumberingTest::formatsNumbers_data()
{
    QTest::addColumn<InvoiceNumberFormat>("format");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("text");
    QTest::newRow("label, padded sequence, year") << inv3 << qint64(7) << 2025 << "INV-007/2025";
    QTest::newRow("the defaults") << InvoiceNumberFormat() << qint64(7) << 2025 << "7/2025";
    QTest::newRow("sequence wider than the padding") << inv3 << qint64(1234) << 2025 << "INV-1234/2025";
    QTest::newRow("two-digit year") << twoDigitYears << qint64(7) << 2025 << "7/25";
    // The short year keeps its leading zero: 2005 gives "05", not "5".
    QTest::newRow("two-digit year of 2005") << twoDigitYears << qint64(7) << 2005 << "7/05";
    // With two elements just the first separator is used, and the sequence is still padded when it
    // comes last.
    QTest::newRow("year first") << InvoiceNumberFormat(QString(), 2, 4, {Element::year, Element::sequence},
                                                       QStringLiteral("-"), QString())
                                << qint64(7) << 2025 << "2025-07";
    // An empty label is left out and the remaining elements take the separators in turn.
    QTest::newRow("empty label") << InvoiceNumberFormat(QStringLiteral("  "), 3, 4,
                                                        {Element::label, Element::sequence, Element::year},
                                                        QStringLiteral("-"), QStringLiteral("/"))
                                 << qint64(7) << 2025 << "007-2025";
    // The label is the sole element and it is blank, so the format would yield an empty text. It
    // falls back to the bare number, without the padding to three digits that the format asks for.
    QTest::newRow("nothing left but the number")
        << InvoiceNumberFormat(QString(), 3, 4, {Element::label}, QStringLiteral("-"), QStringLiteral("/")) << qint64(7)
        << 2025 << "7";
}

// The round trip is skipped for an order without the sequence, since the text then has no place
// the parser could read the number from.
void InvoiceNumberingTest::formatsNumbers()
{
    QFETCH(InvoiceNumberFormat, format);
    QFETCH(qint64, number);
    QFETCH(int, year);
    QFETCH(QString, text);
    QCOMPARE(format.format(number, year), text);
    // What the format writes it reads back.
    if (format.order().contains(Element::sequence))
        QCOMPARE(parseInvoiceSequence(text, year, format), std::optional<qint64>(number));
}

void InvoiceNumberingTest::readsTheFormatFromTheCompanyRow()
{
    // A copy that is changed further down, so the second part tests the same row with nothing but
    // the order different.
    korvik::database::Company company = companyRow();
    QCOMPARE(InvoiceNumberFormat::fromCompany(company), inv3);
    QCOMPARE(InvoiceNumberFormat::fromCompany(company).format(7, 2025), QStringLiteral("INV-007/2025"));

    // Unrecognised codes count as the sequence.
    company.invoiceNumberOrder = QStringLiteral("label, number ,year");
    QCOMPARE(InvoiceNumberFormat::fromCompany(company).order(),
             QList<Element>({Element::label, Element::sequence, Element::year}));
}

// Without a format each run of digits is a candidate. The run that is the given year is set aside,
// zero and runs too long for 64 bits are dropped, and exactly one candidate must remain.
// "INV-007/2025" has 007 and 2025; the year goes and 7 is left.
void InvoiceNumberingTest::parsesSequenceWithoutFormat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("year");
    QTest::addColumn<std::optional<qint64>>("sequence");
    const std::optional<qint64> none;
    QTest::newRow("number and year") << "7/2025" << 2025 << std::optional<qint64>(7);
    QTest::newRow("label, padding and year") << "INV-007/2025" << 2025 << std::optional<qint64>(7);
    QTest::newRow("year first") << "2025-0012" << 2025 << std::optional<qint64>(12);
    QTest::newRow("two-digit year last") << "12/25" << 2025 << std::optional<qint64>(12);
    // With no full year in the text, a run equal to its last two digits is taken as the year, here
    // the 25, which leaves 12.
    QTest::newRow("two-digit year first") << "25-12" << 2025 << std::optional<qint64>(12);
    QTest::newRow("two-digit year first wins over last") << "25/25" << 2025 << std::optional<qint64>(25);
    // Setting 25 aside as a short year would leave no number at all, so that reading needs a
    // second run beside it.
    QTest::newRow("a lone run is never the short year") << "25" << 2025 << std::optional<qint64>(25);
    QTest::newRow("text after the number") << "12-A" << 2025 << std::optional<qint64>(12);
    // The full year is set aside even when it stands alone, unlike the short one above, so nothing
    // is left to be the sequence.
    QTest::newRow("only the year") << "2025" << 2025 << none;
    // Only the year passed in is recognised, so 2024 stays a candidate beside 7 and the result is
    // ambiguous.
    QTest::newRow("another year is a second candidate") << "7/2024" << 2025 << none;
    QTest::newRow("zero is no sequence") << "0/2025" << 2025 << none;
    QTest::newRow("two candidates") << "INV-2025-07-3" << 2025 << none;
    // The first 2025 is set aside as the year; the second remains as an ordinary number and
    // becomes the sequence.
    QTest::newRow("only the first full year is the year") << "2025/2025" << 2025 << std::optional<qint64>(2025);
    // The whole run has to be the four-digit year. 02025 therefore stays in as a number next to 7,
    // and two candidates give no answer.
    QTest::newRow("five digits are not the year") << "02025/7" << 2025 << none;
    QTest::newRow("a run beyond 64 bits is no candidate")
        << "99999999999999999999-7/2025" << 2025 << std::optional<qint64>(7);
    QTest::newRow("empty") << "" << 2025 << none;
}

void InvoiceNumberingTest::parsesSequenceWithoutFormat()
{
    QFETCH(QString, text);
    QFETCH(int, year);
    QFETCH(std::optional<qint64>, sequence);
    QCOMPARE(parseInvoiceSequence(text, year), sequence);
}

// With a format the trimmed text must match the layout from end to end, including the case of the
// label and the exact year. Only the count of sequence digits is free, so "INV-7/2025" and
// "INV-007/2025" both give 7.
void InvoiceNumberingTest::parsesSequenceWithFormat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<InvoiceNumberFormat>("format");
    QTest::addColumn<std::optional<qint64>>("sequence");
    const std::optional<qint64> none;
    QTest::newRow("the format's own number") << "INV-007/2025" << inv3 << std::optional<qint64>(7);
    QTest::newRow("any count of digits") << "INV-7/2025" << inv3 << std::optional<qint64>(7);
    QTest::newRow("blanks around") << "  INV-012/2025 " << inv3 << std::optional<qint64>(12);
    // The layout fits but the year is not the 2025 asked for, so a number from another year can't
    // be mistaken for one in this year's sequence.
    QTest::newRow("another year") << "INV-007/2024" << inv3 << none;
    QTest::newRow("another layout") << "7/2025" << inv3 << none;
    QTest::newRow("label in other case") << "inv-007/2025" << inv3 << none;
    QTest::newRow("text after the number") << "INV-007/2025-A" << inv3 << none;
    // Three zeros satisfy the layout, yet the value is 0 and sequences start above it.
    QTest::newRow("zero") << "INV-000/2025" << inv3 << none;
    QTest::newRow("the defaults") << "12/2025" << InvoiceNumberFormat() << std::optional<qint64>(12);
    QTest::newRow("two-digit years") << "12/25" << twoDigitYears << std::optional<qint64>(12);
    // The label and the separators are text, not patterns.
    QTest::newRow("label with pattern characters")
        << "F.(1)*7+2025"
        << InvoiceNumberFormat(QStringLiteral("F.(1)"), 1, 4, {Element::label, Element::sequence, Element::year},
                               QStringLiteral("*"), QStringLiteral("+"))
        << std::optional<qint64>(7);
    QTest::newRow("label pattern does not match other text")
        << "FX(1)*7+2025"
        << InvoiceNumberFormat(QStringLiteral("F.(1)"), 1, 4, {Element::label, Element::sequence, Element::year},
                               QStringLiteral("*"), QStringLiteral("+"))
        << none;
    // The text is just what this format would write, but it holds no sequence. The answer is empty
    // instead of a guess from the digits of the year.
    QTest::newRow("format without a sequence")
        << "INV/2025"
        << InvoiceNumberFormat(QStringLiteral("INV"), 1, 4, {Element::label, Element::year}, QStringLiteral("/"),
                               QString())
        << none;
}

void InvoiceNumberingTest::parsesSequenceWithFormat()
{
    QFETCH(QString, text);
    QFETCH(InvoiceNumberFormat, format);
    QFETCH(std::optional<qint64>, sequence);
    // The year is fixed, so rows differ only in text and format; a row for another year has to put
    // that year in its text.
    QCOMPARE(parseInvoiceSequence(text, 2025, format), sequence);
}

// There are two ways to a year: the plain form of digits, slash and four-digit year, which works
// with or without a format, and the layout of a format if one is given. Either way the year must
// lie within 1900 to 2099.
void InvoiceNumberingTest::readsTheHistoricalYear_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<InvoiceNumberFormat>>("format");
    QTest::addColumn<std::optional<int>>("year");
    const std::optional<InvoiceNumberFormat> noFormat;
    const std::optional<int> none;
    QTest::newRow("digits slash year") << "12/2024" << noFormat << std::optional<int>(2024);
    QTest::newRow("blanks around") << " 12/2024 " << noFormat << std::optional<int>(2024);
    QTest::newRow("first year of the range") << "1/1900" << noFormat << std::optional<int>(1900);
    QTest::newRow("last year of the range") << "1/2099" << noFormat << std::optional<int>(2099);
    QTest::newRow("before the range") << "12/1899" << noFormat << none;
    QTest::newRow("after the range") << "12/2100" << noFormat << none;
    QTest::newRow("no year") << "12-A" << noFormat << none;
    QTest::newRow("label needs the format") << "INV-007/2024" << noFormat << none;
    QTest::newRow("the format's pattern")
        << "INV-007/2024" << std::optional<InvoiceNumberFormat>(inv3) << std::optional<int>(2024);
    // The plain form is still recognised although inv3 would require its label, so numbers written
    // before a company had such a format keep their year.
    QTest::newRow("plain form with a format")
        << "12/2024" << std::optional<InvoiceNumberFormat>(inv3) << std::optional<int>(2024);
    // The layout matches and yields 2199, but the range applies to this route as well.
    QTest::newRow("format year out of range") << "INV-007/2199" << std::optional<InvoiceNumberFormat>(inv3) << none;
    // "24" alone does not say which century it belongs to, so no year is returned rather than an
    // assumed 2024.
    QTest::newRow("two-digit years give no year")
        << "12/24" << std::optional<InvoiceNumberFormat>(twoDigitYears) << none;
}

void InvoiceNumberingTest::readsTheHistoricalYear()
{
    QFETCH(QString, text);
    QFETCH(std::optional<InvoiceNumberFormat>, format);
    QFETCH(std::optional<int>, year);
    QCOMPARE(historicalInvoiceYear(text, format), year);
}

// The label is chosen in steps. A pro-forma uses its id and issue year, even with a display number
// present; otherwise a display number that isn't blank wins, then number and year together, and
// last the word for a draft.
void InvoiceNumberingTest::labelsDocuments_data()
{
    QTest::addColumn<korvik::database::Invoice>("invoice");
    QTest::addColumn<QString>("label");
    // Sets no issue date, so the 2025 in the expected label comes from the defaults of
    // makeInvoice; changing those defaults breaks this row.
    QTest::newRow("pro-forma")
        << makeInvoice({.id = 15, .kind = "proforma", .status = "draft", .displayNumber = QStringLiteral("X-1")})
        << "PREDRAČUN-15/2025";
    // Local midnight of 1 January is still 2024 in UTC.
    QTest::newRow("pro-forma of new year's day")
        << makeInvoice({.id = 3, .kind = "proforma", .status = "draft", .issued = QDate(2025, 1, 1)})
        << "PREDRAČUN-3/2025";
    QTest::newRow("display number, trimmed")
        << makeInvoice({.invoiceNumber = 7, .invoiceYear = 2025, .displayNumber = QStringLiteral("  INV-007/2025 ")})
        << "INV-007/2025";
    // Blanks alone count as no display number: after trimming nothing is left, and the label is
    // built from number and year.
    QTest::newRow("blank display number")
        << makeInvoice({.invoiceNumber = 7, .invoiceYear = 2025, .displayNumber = QStringLiteral("   ")}) << "7/2025";
    QTest::newRow("number and year") << makeInvoice({.invoiceNumber = 12, .invoiceYear = 2024}) << "12/2024";
    // A number without its year is not enough for a label, so 12 is not shown and the draft word
    // stands in.
    QTest::newRow("number without year") << makeInvoice({.status = "draft", .invoiceNumber = 12}) << "Nacrt";
    QTest::newRow("draft") << makeInvoice({.status = "draft"}) << "Nacrt";
}

// The free function and the list item must agree, so that a document carries the same label in a
// list as elsewhere.
void InvoiceNumberingTest::labelsDocuments()
{
    QFETCH(korvik::database::Invoice, invoice);
    QFETCH(QString, label);
    QCOMPARE(numberLabel(invoice), label);
    InvoiceListItem item;
    item.invoice = invoice;
    QCOMPARE(item.numberLabel(), label);
}

KORVIK_TEST_GUILESS_MAIN(InvoiceNumberingTest)
#include "invoice_numbering_test.moc"
