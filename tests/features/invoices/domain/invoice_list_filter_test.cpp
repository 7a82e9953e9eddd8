/*
 * Checks how the invoice list is sorted, filtered, searched and aged. Most tests run over the same
 * eleven documents, which workspace() builds anew on each call, and compare the resulting ids in
 * order, so a filter that disturbs the sorting fails too. The remaining tests cover reading a
 * local day from an instant, the age of unpaid documents and payment terms. The date cases count
 * on a local zone one hour ahead of UTC in winter, with clock changes in late March and late
 * October.
 */
#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/invoice_due.h"
#include "features/invoices/domain/invoice_list_filter.h"
#include "invoice_fixtures.h"
#include "test_main.h"

using korvik::DateTime;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

// A small workspace: every status, kind and source of a sequence number, several documents
// on one day, and a supply date at the local midnight of a new year.
QList<InvoiceListItem> workspace()
{
    QList<InvoiceListItem> items;
    items << listItem({.id = 1, .status = "draft", .issued = QDate(2025, 3, 10)});
    // The one document with its own client name, tax id and item text, which makes it the target
    // of the search cases.
    InvoiceListItem acme = listItem({.id = 2, .issued = QDate(2025, 3, 5), .invoiceNumber = 2, .invoiceYear = 2025});
    acme.clientName = QStringLiteral("Acme Web");
    acme.clientTaxId = QStringLiteral("101234567");
    acme.firstItemDescription = QStringLiteral("Izrada sajta");
    items << acme;
    // 4000 of 10000 is paid, which makes this the only partly paid document.
    items << listItem({.id = 3, .issued = QDate(2025, 3, 5), .invoiceNumber = 3, .invoiceYear = 2025}, 4000);
    // The payments cover the whole total while the status still says sent.
    items << listItem({.id = 4, .issued = QDate(2025, 2, 20), .invoiceNumber = 1, .invoiceYear = 2025}, 10000);
    // Issued in 2024 and supplied in 2025, so a filter on the wrong date puts it in the wrong
    // year.
    items << listItem({.id = 5,
                       .status = "paid",
                       .issued = QDate(2024, 12, 20),
                       .supplied = QDate(2025, 1, 1),
                       .invoiceNumber = 9,
                       .invoiceYear = 2024});
    items << listItem(
        {.id = 6, .status = "cancelled", .issued = QDate(2025, 2, 1), .invoiceNumber = 8, .invoiceYear = 2025});
    items << listItem({.id = 7, .kind = "proforma", .status = "draft", .issued = QDate(2025, 3, 10)});
    items << listItem(
        {.id = 8, .issued = QDate(2025, 1, 15), .invoiceNumber = 6, .invoiceYear = 2025, .sefStornoConfirmed = true});
    InvoiceListItem foreign = listItem(
        {.id = 9, .issued = QDate(2025, 3, 5), .market = "foreign", .currency = "EUR", .rateScaled = 117500000});
    // The sequence number is set on the item and not on the invoice, and it has to outrank
    // documents 10, 3 and 2 of the same day.
    foreign.sequenceNumber = 5;
    items << foreign;
    // Historical: no number of its own, read from the display number; issued late in the day.
    items << listItem(
        {.id = 10, .issued = QDate(2025, 3, 5), .issueHour = 18, .displayNumber = QStringLiteral("INV-004/2025")});
    items << listItem({.id = 11,
                       .kind = "advance",
                       .status = "paid",
                       .issued = QDate(2024, 11, 11),
                       .displayNumber = QStringLiteral("AR-01/2024")},
                      10000);
    return items;
}

} // namespace

class InvoiceListFilterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ordersBothWays();
    void sortsInPlaceInTheListsOrder();
    void dayReaderAgreesWithLocalDateAcrossClockChanges();
    void filtersByStatus_data();
    void filtersByStatus();
    void searchesTheJoinedTexts_data();
    void searchesTheJoinedTexts();
    void filtersByTheLocalYearOfTheSupplyDate();
    void listSequenceSources();
    void workspaceFiltersCurrencyAndKind_data();
    void workspaceFiltersCurrencyAndKind();
    void availableYearsIncludeTheCurrentYear();
    void ageOfUnpaidDocuments_data();
    void ageOfUnpaidDocuments();
    void noAgeForSettledOrInactiveDocuments_data();
    void noAgeForSettledOrInactiveDocuments();
    void paymentDeadline_data();
    void paymentDeadline();
};

// Document 10 is issued at 18:00 yet stays behind 9, which is issued at midnight of the same day:
// the day is compared, not the time. Oldest first is the exact reverse, so ties on sequence and id
// are turned round as well.
void InvoiceListFilterTest::ordersBothWays()
{
    // Same day: higher sequence first (item's 5, display number's 4, numbers 3 and 2); equal
    // sequences: higher id first.
    QCOMPARE(idsOf(filterInvoiceList(workspace(), InvoiceStatusFilter::all)),
             QList<qint64>({7, 1, 9, 10, 3, 2, 4, 6, 8, 5, 11}));
    QCOMPARE(idsOf(filterInvoiceList(workspace(), InvoiceStatusFilter::all, QString(), std::nullopt,
                                     InvoiceSortOrder::oldestFirst)),
             QList<qint64>({11, 5, 8, 6, 4, 2, 3, 10, 9, 1, 7}));
}

// The in-place sort and the filter must agree on the order. Sorting a list that is already in
// order, and then turning it round, shows that the result does not depend on how the items were
// arranged before.
void InvoiceListFilterTest::sortsInPlaceInTheListsOrder()
{
    QList<InvoiceListItem> items = workspace();
    sortInvoiceList(items);
    QCOMPARE(items, filterInvoiceList(workspace(), InvoiceStatusFilter::all));
    sortInvoiceList(items); // already in order
    QCOMPARE(items, filterInvoiceList(workspace(), InvoiceStatusFilter::all));
    sortInvoiceList(items, InvoiceSortOrder::oldestFirst);
    QCOMPARE(idsOf(items), QList<qint64>({11, 5, 8, 6, 4, 2, 3, 10, 9, 1, 7}));
}

// localDate serves as the reference, and LocalDayReader must give the same day for any instant.
// One reader takes all the values in turn, so a day kept from the previous call would show up as a
// wrong answer.
void InvoiceListFilterTest::dayReaderAgreesWithLocalDateAcrossClockChanges()
{
    // Clocks go forward on 30.03.2025 (23-hour day) and back on 26.10.2025 (25-hour day); the
    // values come in and out of order.
    const QList<DateTime> values{
        DateTime::local(2025, 3, 29, 23, 59, 59),
        DateTime::local(2025, 3, 30),
        DateTime::local(2025, 3, 30, 3, 0),
        DateTime::local(2025, 3, 30, 23, 59, 59, 999),
        DateTime::local(2025, 3, 31),
        DateTime::local(2025, 3, 30, 12, 0),
        DateTime::local(2025, 10, 26, 2, 30),
        DateTime::local(2025, 10, 26, 23, 30),
        DateTime::local(2025, 10, 27),
        DateTime::utc(2024, 12, 31, 23, 0), // local midnight of 1 January
        DateTime::local(2025, 10, 25, 23, 59, 59),
    };
    LocalDayReader reader;
    for (const DateTime &value : values)
        QCOMPARE(reader.dayOf(value), localDate(value));
    // The reader last saw 25 October. This instant is more than 24 hours after the midnight that
    // starts 26 October, yet still belongs to that day, so adding a fixed 24 hours to find the
    // day's end would give the 27th.
    QCOMPARE(reader.dayOf(DateTime::local(2025, 10, 26, 23, 59, 59)), QDate(2025, 10, 26));
    // Every 97 minutes over both clock changes of a year, one reader in order and a fresh one
    // per value; and far from today, before 1970 and past the zone's last written rule.
    LocalDayReader inOrder;
    // A step of 97 minutes does not divide a day evenly, so the time of day shifts from one day to
    // the next and the roughly 3250 values fall at varied distances from midnight.
    for (qint64 s = DateTime::local(2024, 3, 28).secondsSinceEpoch();
         s < DateTime::local(2024, 11, 2).secondsSinceEpoch(); s += 97 * 60) {
        const DateTime value = DateTime::fromSecondsSinceEpoch(s);
        QCOMPARE(inOrder.dayOf(value), localDate(value));
        // A fresh reader has nothing to carry over, so a failure here alone points at the
        // calculation, and a failure above alone at what the reader keeps between calls.
        QCOMPARE(LocalDayReader().dayOf(value), localDate(value));
    }
    for (const DateTime &far : {DateTime::local(1950, 7, 1, 0, 30), DateTime::local(1969, 12, 31, 23, 59),
                                DateTime::local(2150, 3, 31, 0, 15), DateTime::utc(2037, 10, 25, 0, 30)})
        QCOMPARE(LocalDayReader().dayOf(far), localDate(far));
}

// The expected state comes from the payments and the SEF storno as well as from the stored status.
// Document 8 still reads as sent but appears in none of these rows.
void InvoiceListFilterTest::filtersByStatus_data()
{
    // Qt Test checks that each streamed value has exactly the type of its column, so the filters
    // are written out as InvoiceStatusFilter.
    QTest::addColumn<InvoiceStatusFilter>("filter");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::newRow("draft, pro-forma drafts too")
        << InvoiceStatusFilter(InvoiceStatusFilter::draft) << QList<qint64>({7, 1});
    // The SEF storno (8) and the cancelled document (6) are not collected any more.
    QTest::newRow("unpaid") << InvoiceStatusFilter(InvoiceStatusFilter::unpaid) << QList<qint64>({9, 10, 2});
    QTest::newRow("partial") << InvoiceStatusFilter(InvoiceStatusFilter::partial) << QList<qint64>({3});
    // Outstanding is unpaid and partial together, in list order, so 3 falls between 10 and 2
    // instead of being appended.
    QTest::newRow("outstanding") << InvoiceStatusFilter(InvoiceStatusFilter::outstanding)
                                 << QList<qint64>({9, 10, 3, 2});
    // Document 4 counts as paid because its payments reach the total, 5 because of its status
    // alone, and 11 has both.
    QTest::newRow("paid, with and without payment rows")
        << InvoiceStatusFilter(InvoiceStatusFilter::paid) << QList<qint64>({4, 5, 11});
    QTest::newRow("cancelled") << InvoiceStatusFilter(InvoiceStatusFilter::cancelled) << QList<qint64>({6});
}

void InvoiceListFilterTest::filtersByStatus()
{
    QFETCH(InvoiceStatusFilter, filter);
    QFETCH(QList<qint64>, ids);
    QCOMPARE(idsOf(filterInvoiceList(workspace(), filter)), ids);
}

// The query is trimmed and compared without regard to case against the document's texts joined
// into one, so a match may run from one text into the next.
void InvoiceListFilterTest::searchesTheJoinedTexts_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::newRow("client name, any case, blanks around") << "  aCME " << QList<qint64>({2});
    // The client name Acme Web is followed by the tax id 101234567 with a blank between, so acme
    // web 1012 matches across the two. Searching each text separately would find nothing.
    QTest::newRow("across client name and tax id") << "acme web 1012" << QList<qint64>({2});
    QTest::newRow("first item description") << "IZRADA" << QList<qint64>({2});
    QTest::newRow("number label") << "inv-004" << QList<qint64>({10});
    // Document 7 has no number of its own, so the 7 in its label comes from its id. The query also
    // needs č to match in either case.
    QTest::newRow("pro-forma label") << "predračun-7/" << QList<qint64>({7});
    // Client names are Klijent and the id, so this finds 1, 10 and 11 and shows that a match need
    // not end at a word.
    QTest::newRow("prefix of several") << "klijent 1" << QList<qint64>({1, 10, 11});
    QTest::newRow("blanks only filter nothing") << "   " << QList<qint64>({7, 1, 9, 10, 3, 2, 4, 6, 8, 5, 11});
    QTest::newRow("no match") << "nema" << QList<qint64>();
}

void InvoiceListFilterTest::searchesTheJoinedTexts()
{
    QFETCH(QString, query);
    QFETCH(QList<qint64>, ids);
    QCOMPARE(idsOf(filterInvoiceList(workspace(), InvoiceStatusFilter::all, query)), ids);
}

// Asking for 2024 leaves only document 11, whose supply day defaults to its issue day. Document 5
// moves to 2025, where it is found along with 4 among the paid ones.
void InvoiceListFilterTest::filtersByTheLocalYearOfTheSupplyDate()
{
    // Document 5 is issued in 2024 but supplied at local midnight of 1 January 2025, which is
    // still 2024 in UTC.
    QCOMPARE(idsOf(filterInvoiceList(workspace(), InvoiceStatusFilter::all, QString(), 2024)), QList<qint64>({11}));
    QCOMPARE(idsOf(filterInvoiceList(workspace(), InvoiceStatusFilter::paid, QString(), 2025)), QList<qint64>({4, 5}));
    QCOMPARE(idsOf(filterInvoiceList(workspace(), InvoiceStatusFilter::all, QString(), 2023)), QList<qint64>());
}

// The item's own number is used first, then the invoice number, then the number read from the
// display number, and 0 when there is none. The last source depends on a year, because the display
// number is read only when it fits that year.
void InvoiceListFilterTest::listSequenceSources()
{
    const QList<InvoiceListItem> items = workspace();
    QCOMPARE(invoiceListSequence(items.at(8)), qint64(5));  // the item's own
    QCOMPARE(invoiceListSequence(items.at(2)), qint64(3));  // the invoice number
    QCOMPARE(invoiceListSequence(items.at(9)), qint64(4));  // read for the issue year
    QCOMPARE(invoiceListSequence(items.at(10)), qint64(1)); // "AR-01/2024"
    QCOMPARE(invoiceListSequence(items.at(0)), qint64(0));

    // With an invoice year the display number is read for that year, not the issue year.
    InvoiceListItem item =
        listItem({.issued = QDate(2026, 1, 3), .invoiceYear = 2025, .displayNumber = QStringLiteral("12/2025")});
    QCOMPARE(invoiceListSequence(item), qint64(12));
    item.invoice.invoiceYear.reset();
    // Without an invoice year the issue year 2026 is used. It does not fit 12/2025, so no sequence
    // is found and the result is 0.
    QCOMPARE(invoiceListSequence(item), qint64(0));
}

// An empty optional means no restriction, which is not the same as false: false for foreign keeps
// the RSD documents and drops document 9.
void InvoiceListFilterTest::workspaceFiltersCurrencyAndKind_data()
{
    QTest::addColumn<std::optional<QString>>("kind");
    QTest::addColumn<std::optional<bool>>("foreign");
    QTest::addColumn<InvoiceStatusFilter>("status");
    QTest::addColumn<QList<qint64>>("ids");
    const std::optional<QString> anyKind;
    const std::optional<bool> anyCurrency;
    const InvoiceStatusFilter all = InvoiceStatusFilter::all;
    QTest::newRow("everything") << anyKind << anyCurrency << all << QList<qint64>({7, 1, 9, 10, 3, 2, 4, 6, 8, 5, 11});
    QTest::newRow("foreign only") << anyKind << std::optional<bool>(true) << all << QList<qint64>({9});
    QTest::newRow("RSD only") << anyKind << std::optional<bool>(false) << all
                              << QList<qint64>({7, 1, 10, 3, 2, 4, 6, 8, 5, 11});
    QTest::newRow("pro-formas") << std::optional<QString>("proforma") << anyCurrency << all << QList<qint64>({7});
    // All three conditions have to hold at once. The outstanding documents are 9, 10, 3 and 2, and
    // the currency then removes 9.
    QTest::newRow("invoices to collect in RSD")
        << std::optional<QString>("invoice") << std::optional<bool>(false)
        << InvoiceStatusFilter(InvoiceStatusFilter::outstanding) << QList<qint64>({10, 3, 2});
}

// filterInvoiceWorkspace returns entries that wrap the items, so the ids are collected here
// instead of through idsOf.
void InvoiceListFilterTest::workspaceFiltersCurrencyAndKind()
{
    QFETCH(std::optional<QString>, kind);
    QFETCH(std::optional<bool>, foreign);
    QFETCH(InvoiceStatusFilter, status);
    QFETCH(QList<qint64>, ids);
    QList<qint64> found;
    for (const InvoiceWorkspaceEntry &entry :
         filterInvoiceWorkspace(kind, foreign, workspace(), QString(), status, std::nullopt))
        found << entry.item.invoice.id;
    QCOMPARE(found, ids);
}

// Years come newest first and without repeats. The current year is offered even when no document
// falls in it, as 2026 is here, so an empty list still has one year to choose.
void InvoiceListFilterTest::availableYearsIncludeTheCurrentYear()
{
    QCOMPARE(availableInvoiceYears(workspace(), QDate(2026, 2, 1)), QList<int>({2026, 2025, 2024}));
    QCOMPARE(availableInvoiceYears(workspace(), QDate(2025, 6, 1)), QList<int>({2025, 2024}));
    QCOMPARE(availableInvoiceYears({}, QDate(2025, 6, 1)), QList<int>({2025}));
    // The supply date at local midnight of 1 January lists its own year.
    QCOMPARE(availableInvoiceYears({listItem({.issued = QDate(2023, 12, 31), .supplied = QDate(2024, 1, 1)})},
                                   QDate(2025, 6, 1)),
             QList<int>({2025, 2024}));
}

// The age is counted on local calendar days: whole years first, then whole months, then the days
// left over. Parts that are zero are left out, except that an age of nothing at all reads 0 dana.
void InvoiceListFilterTest::ageOfUnpaidDocuments_data()
{
    QTest::addColumn<DateTime>("issued");
    QTest::addColumn<DateTime>("now");
    QTest::addColumn<QString>("age");
    QTest::newRow("issued today") << DateTime::local(2025, 3, 5, 9) << DateTime::local(2025, 3, 5, 17) << "0 dana";
    QTest::newRow("one day") << DateTime::local(2025, 3, 5) << DateTime::local(2025, 3, 6) << "1 dan";
    QTest::newRow("five days") << DateTime::local(2025, 3, 5) << DateTime::local(2025, 3, 10) << "5 dana";
    QTest::newRow("just before midnight to just after")
        << DateTime::local(2025, 3, 5, 23, 59) << DateTime::local(2025, 3, 6, 0, 1) << "1 dan";
    QTest::newRow("whole month") << DateTime::local(2025, 1, 15) << DateTime::local(2025, 2, 15) << "1m";
    QTest::newRow("month and days") << DateTime::local(2025, 1, 15) << DateTime::local(2025, 2, 18) << "1m 3 dana";
    // 15 February would complete the month, so on the 14th the age is still given in days, 30 of
    // them.
    QTest::newRow("a day short of a month")
        << DateTime::local(2025, 1, 15) << DateTime::local(2025, 2, 14) << "30 dana";
    // February has no 31st, so the month is complete on its last day. The next day then counts as
    // one day more, and 1 March gives 1m 1 dan.
    QTest::newRow("end of a long month to the end of a short one")
        << DateTime::local(2025, 1, 31) << DateTime::local(2025, 2, 28) << "1m";
    QTest::newRow("and a day after") << DateTime::local(2025, 1, 31) << DateTime::local(2025, 3, 1) << "1m 1 dan";
    QTest::newRow("whole year") << DateTime::local(2024, 3, 5) << DateTime::local(2025, 3, 5) << "1g";
    // From 10.1.2023 two years lead to 10.1.2025, two months to 10.3.2025, and five days remain to
    // the 15th.
    QTest::newRow("years, months and days")
        << DateTime::local(2023, 1, 10) << DateTime::local(2025, 3, 15) << "2g 2m 5 dana";
    QTest::newRow("leap day to the next year") << DateTime::local(2024, 2, 29) << DateTime::local(2025, 2, 28) << "1g";
    // A negative difference is shown as zero and not as a negative age.
    QTest::newRow("issue date in the future")
        << DateTime::local(2025, 3, 10) << DateTime::local(2025, 3, 5) << "0 dana";
    // The spring change makes 30 March 23 hours long; it is still one day.
    QTest::newRow("across the 23-hour day") << DateTime::local(2025, 3, 30) << DateTime::local(2025, 3, 31) << "1 dan";
    // Only 22 hours pass because one is skipped in the night, but the date has changed once, so
    // the age is one day.
    QTest::newRow("less than 24 hours across the change")
        << DateTime::local(2025, 3, 29, 12) << DateTime::local(2025, 3, 30, 11) << "1 dan";
    // The autumn change makes 26 October 25 hours long: 24,5 hours inside it are no day.
    QTest::newRow("within the 25-hour day")
        << DateTime::local(2025, 10, 26) << DateTime::local(2025, 10, 26, 23, 30) << "0 dana";
    // A UTC instant is aged by its local day.
    QTest::newRow("utc now") << DateTime::local(2025, 3, 5) << DateTime::utc(2025, 3, 5, 23, 30) << "1 dan";
}

// The issue date is set on the row afterwards because the spec takes only a day and an hour, while
// some cases need minutes.
void InvoiceListFilterTest::ageOfUnpaidDocuments()
{
    QFETCH(DateTime, issued);
    QFETCH(DateTime, now);
    QFETCH(QString, age);
    InvoiceListItem item = listItem({});
    item.invoice.issueDate = issued;
    QCOMPARE(unpaidInvoiceAge(item, now), std::optional<QString>(age));
    // Partly paid documents are aged too.
    item.paymentsSumMinor = 1;
    QCOMPARE(unpaidInvoiceAge(item, now), std::optional<QString>(age));
}

// Each row switches off the age for a different reason: payments that reach the total, a paid
// status without payments, a document not yet issued, or one that is cancelled on either side.
void InvoiceListFilterTest::noAgeForSettledOrInactiveDocuments_data()
{
    QTest::addColumn<InvoiceListItem>("item");
    QTest::newRow("paid by payments") << listItem({}, 10000);
    QTest::newRow("paid without payment rows") << listItem({.status = "paid"});
    QTest::newRow("draft") << listItem({.status = "draft"});
    QTest::newRow("pro-forma") << listItem({.kind = "proforma", .status = "draft"});
    QTest::newRow("cancelled") << listItem({.status = "cancelled"});
    QTest::newRow("storno confirmed on SEF") << listItem({.sefStornoConfirmed = true});
}

void InvoiceListFilterTest::noAgeForSettledOrInactiveDocuments()
{
    QFETCH(InvoiceListItem, item);
    // The day lies almost three months after the default issue day, so an empty result comes from
    // the document's state and not from an age of zero. Absent is also different from the text 0
    // dana.
    QCOMPARE(unpaidInvoiceAge(item, DateTime::local(2025, 6, 1)), std::optional<QString>());
}

// Only the two exact texts Nema and Izabrati datum mean that there is no deadline. Blanks around
// them are ignored but case is not, and any other text, even an empty one, counts as a deadline.
void InvoiceListFilterTest::paymentDeadline_data()
{
    QTest::addColumn<QString>("terms");
    QTest::addColumn<bool>("deadline");
    QTest::newRow("days") << "15 dana" << true;
    QTest::newRow("none") << "Nema" << false;
    QTest::newRow("none, padded") << "  Nema " << false;
    QTest::newRow("date still to be picked") << "Izabrati datum" << false;
    QTest::newRow("other case is a deadline") << "nema" << true;
    QTest::newRow("empty") << "" << true;
}

void InvoiceListFilterTest::paymentDeadline()
{
    QFETCH(QString, terms);
    QFETCH(bool, deadline);
    QCOMPARE(hasInvoicePaymentDeadline(terms), deadline);
}

KORVIK_TEST_GUILESS_MAIN(InvoiceListFilterTest)
#include "invoice_list_filter_test.moc"
