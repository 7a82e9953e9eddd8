/*
 * Checks the book's domain functions on rows built by hand, with no database and no page. Table
 * rows are made by rowOf or splitRow and handed to the ordering, income, filter and description
 * functions, and their results are compared with literal numbers and texts. Qt Test pairs a slot
 * named x with x_data and runs it once per named row, fetching the columns by the names given
 * there. Ordering cases look at ids and ordinals, while income and filter cases look at amounts in
 * minor units.
 */
#include "features/kpo/domain/kpo_book.h"
#include "features/kpo/domain/kpo_company_lines.h"
#include "features/kpo/domain/kpo_order.h"
#include "test_main.h"

#include <QTest>

using korvik::DateTime;
using korvik::database::Company;
using korvik::invoices::InvoiceTurnoverKind;
using korvik::kpo::KpoBook;
using korvik::kpo::KpoCompanyLine;
using korvik::kpo::KpoRow;
using korvik::kpo::orderedBookRows;

namespace {

// One document of a small book; ids tell the rows apart in the expectations.
struct Doc
{
    qint64 invoiceId = 0;
    qint64 entryId = 0;
    DateTime issued = DateTime::local(2025, 3, 5);
    std::optional<qint64> number{};
    std::optional<QString> displayNumber{};
    std::optional<qint64> invoiceYear{};
    bool voided = false;
};

// Issue, supply and entry date all take the same value, so an expected order here does not depend
// on which of them is read. The ordinal is left alone, because numbering the rows is the job of
// orderedBookRows.
KpoRow rowOf(const Doc &doc)
{
    KpoRow row;
    row.invoice.id = doc.invoiceId;
    row.invoice.issueDate = doc.issued;
    row.invoice.supplyDate = doc.issued;
    row.invoice.invoiceNumber = doc.number;
    row.invoice.displayNumber = doc.displayNumber;
    // A year given in the case wins; otherwise a numbered document gets 2025 and one without a
    // number gets no year. So number 101 yields 2025, while the display number STARA-A alone
    // yields none.
    row.invoice.invoiceYear =
        doc.invoiceYear ? doc.invoiceYear : (doc.number ? std::optional<qint64>(2025) : std::nullopt);
    row.entry.id = doc.entryId;
    row.entry.invoiceId = doc.invoiceId;
    row.entry.entryDate = doc.issued;
    row.entry.amountMinor = 1000;
    row.entry.isVoided = doc.voided;
    return row;
}

struct OrderCase
{
    QString order;
    QList<Doc> docs;
    QList<qint64> expectedEntryIds; // in book order; the ordinals are 1..n in this order
};

// An absent goods part and a stored zero are different inputs: with no value the kind decides
// where the whole amount goes, while a stored value is taken as the goods part.
KpoRow splitRow(int ordinal, qint64 amount, std::optional<qint64> goods, QString kind, bool voided = false)
{
    KpoRow row;
    row.ordinal = ordinal;
    row.invoice.turnoverKind = std::move(kind);
    row.entry.amountMinor = amount;
    row.entry.productAmountMinor = goods;
    row.entry.isVoided = voided;
    return row;
}

struct SplitCase
{
    KpoRow row;
    qint64 products = 0;
    qint64 services = 0;
    qint64 total = 0;
};

} // namespace

// These macros must stand at global scope, so they follow the closing of the unnamed namespace.
// They make the structs known to QVariant and usable as test columns.
Q_DECLARE_METATYPE(OrderCase)
Q_DECLARE_METATYPE(SplitCase)

class KpoBookTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bookOrder_data();
    void bookOrder();
    void incomeSplit_data();
    void incomeSplit();
    void filterKeepsBookNumbers_data();
    void filterKeepsBookNumbers();
    void voidedRowsStayOutOfTheTotal();
    void descriptionLosesOnlyTheCurrentSupplySuffix_data();
    void descriptionLosesOnlyTheCurrentSupplySuffix();
    void companyLinesAndFileNames();
};

void KpoBookTest::bookOrder_data()
{
    QTest::addColumn<OrderCase>("c");
    const DateTime march5 = DateTime::local(2025, 3, 5);
    const DateTime march5Evening = DateTime::local(2025, 3, 5, 22, 30);
    const DateTime march4 = DateTime::local(2025, 3, 4);
    // The document of 4 March comes first despite its number 500. On 5 March the number decides:
    // 12 precedes 101 although it was issued at 22:30, so the time of day does not count, and text
    // order would have put 101 first.
    QTest::newRow("same day: 12 before 101, as numbers")
        << OrderCase{QStringLiteral("supply_date"),
                     {{1, 1, march5, 101}, {2, 2, march5Evening, 12}, {3, 3, march4, 500}},
                     {3, 2, 1}};
    // The input stands in exactly the reverse of the expected order, so a sort that merely kept
    // ties as they came would fail. Document 6 precedes 7, and within document 6 entry 4 precedes
    // 8.
    QTest::newRow("same day and number: document id, then entry id") << OrderCase{
        QStringLiteral("supply_date"), {{7, 9, march5, 5}, {6, 8, march5, 5}, {6, 4, march5, 5}}, {4, 8, 9}};
    // A missing number sorts last within its own day, not last in the book: entry 1 follows number
    // 40 of 5 March but still precedes the document of 6 March.
    QTest::newRow("issue-date order: a document without a number last of its day")
        << OrderCase{QStringLiteral("supply_date"),
                     {{1, 1, march5, std::nullopt, QStringLiteral("STARA-A")},
                      {2, 2, march5, 40},
                      {3, 3, DateTime::local(2025, 3, 6), 1}},
                     {2, 1, 3}};
    // Date order gives entry 2 of 4 March first, whereas ordering by number would give 1, 2. The
    // result therefore shows which order the unknown code falls back to.
    QTest::newRow("unknown order code reads as issue-date order")
        << OrderCase{QStringLiteral("po volji"), {{1, 1, march5, 1}, {2, 2, march4, 2}}, {2, 1}};
    // The sort keys are 7, 9, 10 and none, so the entries come out as 2, 3, 4, 1. The document
    // numbered 10 is the earliest by date, which shows that dates do not lead in this order.
    QTest::newRow("invoice_number: historical display number, one without a single number last")
        << OrderCase{QStringLiteral("invoice_number"),
                     {{1, 1, march4, std::nullopt, QStringLiteral("12-7/2025")},   // two numbers: none
                      {2, 2, march5, std::nullopt, QStringLiteral("F-0007/2025")}, // 7
                      {3, 3, march4, 9},
                      {4, 4, DateTime::local(2025, 1, 2), 10}},
                     {2, 3, 4, 1}};
    // The year is passed explicitly because rowOf gives none to a document without a number. Read
    // as number 3, the document follows number 2.
    QTest::newRow("invoice_number: display number read for the invoice year")
        << OrderCase{QStringLiteral("invoice_number"),
                     {{1, 1, march5, std::nullopt, QStringLiteral("3/2024"), 2024}, {2, 2, march5, 2}},
                     {2, 1}};
    QTest::newRow("a voided entry keeps its place")
        << OrderCase{QStringLiteral("supply_date"),
                     {{1, 1, march5, 2, {}, {}, true}, {2, 2, march5, 1}, {3, 3, march5, 3}},
                     {2, 1, 3}};
}

void KpoBookTest::bookOrder()
{
    QFETCH(OrderCase, c);
    QList<KpoRow> rows;
    // The const view keeps the loop from detaching the shared list, since QFETCH declares a
    // non-const local.
    for (const Doc &doc : std::as_const(c.docs))
        rows.append(rowOf(doc));
    const QList<KpoRow> ordered = orderedBookRows(rows, c.order);
    QList<qint64> entryIds;
    for (int i = 0; i < ordered.size(); ++i) {
        entryIds.append(ordered.at(i).entry.id);
        // Ordinals start at 1 and run without gaps in the sorted order, voided rows included.
        QCOMPARE(ordered.at(i).ordinal, i + 1);
    }
    QCOMPARE(entryIds, c.expectedEntryIds);
}

void KpoBookTest::incomeSplit_data()
{
    QTest::addColumn<SplitCase>("c");
    // The stored part wins over the kind: goods get 20000 and services the remainder, 120000 -
    // 20000 = 100000.
    QTest::newRow("stored goods part") << SplitCase{splitRow(1, 120000, 20000, QStringLiteral("service")), 20000,
                                                    100000, 120000};
    QTest::newRow("goods document without a part")
        << SplitCase{splitRow(1, 120000, {}, QStringLiteral("goods")), 120000, 0, 120000};
    QTest::newRow("service document without a part")
        << SplitCase{splitRow(1, 120000, {}, QStringLiteral("service")), 0, 120000, 120000};
    QTest::newRow("unknown kind reads as service")
        << SplitCase{splitRow(1, 120000, {}, QStringLiteral("roba?")), 0, 120000, 120000};
    QTest::newRow("voided: zero income") << SplitCase{splitRow(1, 120000, 20000, QStringLiteral("goods"), true), 0, 0,
                                                      0};
}

void KpoBookTest::incomeSplit()
{
    QFETCH(SplitCase, c);
    QCOMPARE(c.row.productIncomeMinor(), c.products);
    QCOMPARE(c.row.serviceIncomeMinor(), c.services);
    QCOMPARE(c.row.totalIncomeMinor(), c.total);
}

void KpoBookTest::filterKeepsBookNumbers_data()
{
    QTest::addColumn<int>("kind"); // -1 none, else InvoiceTurnoverKind::Value
    QTest::addColumn<QList<int>>("ordinals");
    QTest::addColumn<qint64>("total");
    // Row 3 splits into 10000 goods and 20000 services, so it passes both filters, and its full
    // 30000 counts in either total. Voided row 4 passes as goods but adds nothing, which gives
    // 80000 here rather than 170000.
    QTest::newRow("goods") << int(InvoiceTurnoverKind::goods) << QList<int>{2, 3, 4} << qint64(50000 + 30000);
    QTest::newRow("service") << int(InvoiceTurnoverKind::service) << QList<int>{1, 3} << qint64(40000 + 30000);
    QTest::newRow("no kind") << -1 << QList<int>{1, 2, 3, 4} << qint64(120000);
}

void KpoBookTest::filterKeepsBookNumbers()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, ordinals);
    QFETCH(qint64, total);
    KpoBook book;
    book.year = 2025;
    book.rows = {splitRow(1, 40000, 0, QStringLiteral("service")), splitRow(2, 50000, {}, QStringLiteral("goods")),
                 splitRow(3, 30000, 10000, QStringLiteral("service")),
                 splitRow(4, 90000, {}, QStringLiteral("goods"), true)};
    // The negative value stands for no filter, because an int column cannot hold an empty
    // optional.
    const std::optional<InvoiceTurnoverKind> filter =
        kind < 0 ? std::nullopt : std::optional<InvoiceTurnoverKind>(InvoiceTurnoverKind::Value(kind));
    const KpoBook filtered = book.filtered(filter);
    QList<int> kept;
    for (const KpoRow &row : filtered.rows)
        kept.append(row.ordinal);
    QCOMPARE(kept, ordinals);
    QCOMPARE(filtered.totalMinor(), total);
    QCOMPARE(filtered.year, 2025);
    QCOMPARE(filtered.turnoverKind, filter);
    // Without a kind the filter must return an equal book, not merely the same ordinals and total.
    if (!filter)
        QCOMPARE(filtered, book);
}

void KpoBookTest::voidedRowsStayOutOfTheTotal()
{
    KpoBook book;
    book.rows = {splitRow(1, 1000, {}, QStringLiteral("service")),
                 splitRow(2, 5000, 5000, QStringLiteral("goods"), true)};
    QCOMPARE(book.totalMinor(), qint64(1000));
    // Voiding leaves the stored goods amount of 5000 readable; it is the income derived from it
    // that becomes zero.
    QCOMPARE(book.rows.at(1).productAmountMinor(), qint64(5000));
    QCOMPARE(book.rows.at(1).productIncomeMinor(), qint64(0));
}

void KpoBookTest::descriptionLosesOnlyTheCurrentSupplySuffix_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<DateTime>("supplied");
    QTest::addColumn<QString>("shown");
    const QString stored = QStringLiteral("Faktura 1/2025 - Klijent - Usluge - Datum prometa: 05.03.2025.");
    // Only the calendar day of the supply date is compared, so 23:30 on 5 March still matches the
    // suffix.
    QTest::newRow("suffix of the supply day")
        << stored << DateTime::local(2025, 3, 5, 23, 30) << QStringLiteral("Faktura 1/2025 - Klijent - Usluge");
    // A suffix naming another day than the current supply date stays in the text, as does one
    // without its closing dot in the next case.
    QTest::newRow("supply date moved") << stored << DateTime::local(2025, 3, 6) << stored;
    QTest::newRow("no closing dot") << stored.chopped(1) << DateTime::local(2025, 3, 5) << stored.chopped(1);
    QTest::newRow("no suffix") << QStringLiteral("Usluge") << DateTime::local(2025, 3, 5) << QStringLiteral("Usluge");
    QTest::newRow("only the suffix") << QStringLiteral(" - Datum prometa: 05.03.2025.") << DateTime::local(2025, 3, 5)
                                     << QString();
}

void KpoBookTest::descriptionLosesOnlyTheCurrentSupplySuffix()
{
    QFETCH(QString, stored);
    QFETCH(DateTime, supplied);
    QFETCH(QString, shown);
    KpoRow row;
    row.entry.description = stored;
    row.invoice.supplyDate = supplied;
    QCOMPARE(row.description(), shown);
}

void KpoBookTest::companyLinesAndFileNames()
{
    const QString dash = QStringLiteral("—");
    const QList<KpoCompanyLine> none = korvik::kpo::kpoCompanyLines(std::nullopt);
    QCOMPARE(none.size(), 6);
    // With no company all six lines still appear. The seat line is empty, while the others show a
    // dash.
    for (const KpoCompanyLine &line : none)
        QCOMPARE(line.value, line.label == QStringLiteral("Sedište: ") ? QString() : dash);

    Company company;
    company.name = QStringLiteral("Agencija Sever");
    company.city = QStringLiteral("Novi Sad");
    // A blank address counts as missing, so the seat line below is the city alone, without a
    // leading comma.
    company.address = QStringLiteral("  ");
    company.taxId = QStringLiteral("101202303");
    const QList<KpoCompanyLine> lines = korvik::kpo::kpoCompanyLines(company);
    QCOMPARE(lines.at(0), (KpoCompanyLine{QStringLiteral("Obveznik: "), company.name}));
    QCOMPARE(lines.at(1), (KpoCompanyLine{QStringLiteral("Agencija / poslovno ime: "), company.name}));
    QCOMPARE(lines.at(2), (KpoCompanyLine{QStringLiteral("Sedište: "), QStringLiteral("Novi Sad")}));
    QCOMPARE(lines.at(3), (KpoCompanyLine{QStringLiteral("PIB: "), QStringLiteral("101202303")}));
    QCOMPARE(lines.at(4), (KpoCompanyLine{QStringLiteral("Matični broj: "), dash}));
    QCOMPARE(lines.at(5), (KpoCompanyLine{QStringLiteral("Šifra delatnosti: "), dash}));

    KpoBook book;
    book.year = 2025;
    // The file name takes its suffix from the filter that filtered() records in the book; an
    // unfiltered book gets the year alone.
    QCOMPARE(korvik::kpo::kpoPdfFileName(book), QStringLiteral("KPO_2025.pdf"));
    QCOMPARE(korvik::kpo::kpoPdfFileName(book.filtered(InvoiceTurnoverKind::goods)),
             QStringLiteral("KPO_2025_goods.pdf"));
    QCOMPARE(korvik::kpo::kpoPdfFileName(book.filtered(InvoiceTurnoverKind::service)),
             QStringLiteral("KPO_2025_service.pdf"));
}

// The moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file rather than in a header.
KORVIK_TEST_GUILESS_MAIN(KpoBookTest)
#include "kpo_book_test.moc"
