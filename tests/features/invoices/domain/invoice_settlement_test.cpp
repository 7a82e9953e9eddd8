/*
 * Checks how an invoice's paid and remaining amounts, its effective status and its activity follow
 * from the document, its advances and its payments. A table of cases drives the main test by
 * index, and each case builds an invoice from a short spec and compares every figure of the
 * settlement. The other tests cover the conditions for a confirmed storno on SEF, the settlement
 * date, conversion to RSD and the list item that wraps a settlement. Amounts are whole numbers of
 * minor units.
 */
#include "features/invoices/domain/invoice_list_item.h"
#include "features/invoices/domain/invoice_settlement.h"
#include "features/invoices/domain/sef_document_rules.h"
#include "invoice_fixtures.h"
#include "test_main.h"

using korvik::DateTime;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

// One settlement case: the document, its applied advances and payments, and the figures.
struct SettlementCase
{
    const char *name;
    InvoiceSpec document;
    qint64 advancesMinor;
    // No value means there are no payment rows at all. For a document stored as paid this matters,
    // since its total may then count as paid.
    std::optional<qint64> paymentsMinor;
    // Expected sum of advances and payments. It is not capped at the total: 12000 paid on 10000
    // stays 12000.
    qint64 paid;
    bool active;
    // Expected effective status, which may differ from the one stored in the document.
    const char *status;
    // Expected rest to pay, which stops at zero when the document is overpaid.
    qint64 remaining;
    bool fullyPaid;
};

// The list is static, so both the data slot and the test slot see the same cases and an index from
// one is valid in the other.
const QList<SettlementCase> &settlementCases()
{
    // A spec without a total uses 10000. Stored "paid" is believed only with no payment rows and
    // no advance: with an advance of 3000 just that counts, 7000 remains and the status falls back
    // to "sent", and payment rows of 2000 leave 8000 in the same way. A zero total has nothing
    // remaining and still isn't fully paid. Drafts, pro-formas, cancelled documents and those with
    // a confirmed storno are inactive and keep their stored status.
    static const QList<SettlementCase> cases{
        {"draft", {.status = "draft"}, 0, std::nullopt, 0, false, "draft", 10000, false},
        {"sent, nothing paid", {}, 0, std::nullopt, 0, true, "sent", 10000, false},
        {"sent, partly paid", {}, 0, 4000, 4000, true, "sent", 6000, false},
        {"sent, payments reach the total", {}, 0, 10000, 10000, true, "paid", 0, true},
        {"sent, overpaid", {}, 0, 12000, 12000, true, "paid", 0, true},
        // Paid before payments were recorded one by one: the total counts as paid.
        {"paid without payment rows", {.status = "paid"}, 0, std::nullopt, 10000, true, "paid", 0, true},
        {"paid without payment rows but with an advance",
         {.status = "paid"},
         3000,
         std::nullopt,
         3000,
         true,
         "sent",
         7000,
         false},
        {"paid with payment rows below the total", {.status = "paid"}, 0, 2000, 2000, true, "sent", 8000, false},
        {"advance and payment", {.totalMinor = 1000000}, 400000, 100000, 500000, true, "sent", 500000, false},
        {"advances cover everything", {}, 10000, std::nullopt, 10000, true, "paid", 0, true},
        {"pro-forma", {.kind = "proforma", .status = "draft"}, 0, std::nullopt, 0, false, "draft", 10000, false},
        {"invoiced pro-forma",
         {.kind = "proforma", .status = "invoiced"},
         0,
         std::nullopt,
         0,
         false,
         "invoiced",
         10000,
         false},
        {"storno confirmed on SEF", {.sefStornoConfirmed = true}, 0, std::nullopt, 0, false, "sent", 10000, false},
        {"paid, storno confirmed on SEF",
         {.status = "paid", .sefStornoConfirmed = true},
         0,
         std::nullopt,
         10000,
         false,
         "paid",
         0,
         true},
        {"cancelled", {.status = "cancelled"}, 0, 4000, 4000, false, "cancelled", 6000, false},
        {"sent with a zero total", {.totalMinor = 0}, 0, std::nullopt, 0, true, "sent", 0, false},
        {"advance invoice, paid on issue",
         {.kind = "advance", .status = "paid"},
         0,
         10000,
         10000,
         true,
         "paid",
         0,
         true},
    };
    return cases;
}

} // namespace

class InvoiceSettlementTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settlesEveryStatus_data();
    void settlesEveryStatus();
    void stornoNeedsEveryMarkOfSef_data();
    void stornoNeedsEveryMarkOfSef();
    void settlementDateIsThePaidDateOnceFullyPaid();
    void convertsForeignAmountsToRsd();
    void listItemGivesStatusAndMarket();
};

void InvoiceSettlementTest::settlesEveryStatus_data()
{
    // Passing only the index spares SettlementCase from being registered as a Qt meta type.
    QTest::addColumn<int>("index");
    for (int i = 0; i < settlementCases().size(); ++i)
        QTest::newRow(settlementCases().at(i).name) << i;
}

void InvoiceSettlementTest::settlesEveryStatus()
{
    QFETCH(int, index);
    const SettlementCase &c = settlementCases().at(index);
    const InvoiceSettlement settlement(makeInvoice(c.document), c.advancesMinor, c.paymentsMinor);
    QCOMPARE(settlement.paidMinor(), c.paid);
    QCOMPARE(settlement.active(), c.active);
    QCOMPARE(settlement.status(), QString::fromUtf8(c.status));
    QCOMPARE(settlement.remainingMinor(), c.remaining);
    QCOMPARE(settlement.fullyPaid(), c.fullyPaid);
    QCOMPARE(settlement.totalMinor(), c.document.totalMinor);
    // Domestic documents: the RSD figures are the same amounts.
    QCOMPARE(settlement.paidRsdMinor(), c.paid);
    QCOMPARE(settlement.remainingRsdMinor(), c.remaining);
}

// Each row names the one mark that the test spoils, and its number selects the branch of the
// switch.
void InvoiceSettlementTest::stornoNeedsEveryMarkOfSef_data()
{
    QTest::addColumn<int>("missing");
    QTest::newRow("send state not sent") << 0;
    QTest::newRow("no sales invoice id") << 1;
    QTest::newRow("sales invoice id 0") << 2;
    QTest::newRow("remote status not Storno") << 3;
    QTest::newRow("never checked") << 4;
    QTest::newRow("storno pending") << 5;
}

void InvoiceSettlementTest::stornoNeedsEveryMarkOfSef()
{
    QFETCH(int, missing);
    korvik::database::Invoice invoice = makeInvoice({.sefStornoConfirmed = true});
    // Checked before anything is changed, so that the failure below can only come from the single
    // altered field.
    QVERIFY(isSefStornoConfirmed(invoice));
    switch (missing) {
    case 0:
        invoice.sefStatus = QStringLiteral("unknown");
        break;
    case 1:
        invoice.sefSalesInvoiceId.reset();
        break;
    case 2:
        // An id of zero counts as no id, just like a missing one.
        invoice.sefSalesInvoiceId = 0;
        break;
    case 3:
        // The remote status is compared with its exact case, so lower case "storno" is not a
        // match.
        invoice.sefRemoteStatus = QStringLiteral("storno");
        break;
    case 4:
        invoice.sefStatusCheckedAt.reset();
        break;
    case 5:
        invoice.sefStornoState = QStringLiteral("pending");
        break;
    }
    QVERIFY(!isSefStornoConfirmed(invoice));
    // Without the confirmed storno the document still counts for collection.
    QVERIFY(InvoiceSettlement(invoice, 0, std::nullopt).active());
}

// A date needs both full payment and a stored paid date. At 9999 of 10000 there is none although
// paidAt is set, and a full payment without paidAt has none either.
void InvoiceSettlementTest::settlementDateIsThePaidDateOnceFullyPaid()
{
    const DateTime paidAt = DateTime::local(2025, 4, 2, 9, 30);
    const auto document = makeInvoice({.paidAt = paidAt});
    QCOMPARE(InvoiceSettlement(document, 0, 10000).settlementDate(), std::optional<DateTime>(paidAt));
    QCOMPARE(InvoiceSettlement(document, 0, 9999).settlementDate(), std::optional<DateTime>());
    QCOMPARE(InvoiceSettlement(makeInvoice({}), 0, 10000).settlementDate(), std::optional<DateTime>());
}

void InvoiceSettlementTest::convertsForeignAmountsToRsd()
{
    // 100,00 EUR at 117,5 with 40,00 paid: 4.700,00 RSD paid, 7.050,00 RSD remaining.
    const auto document = makeInvoice({.market = "foreign", .currency = "EUR", .rateScaled = 117500000});
    const InvoiceSettlement settlement(document, 0, 4000);
    QCOMPARE(settlement.paidMinor(), qint64(4000));
    QCOMPARE(settlement.remainingMinor(), qint64(6000));
    QCOMPARE(settlement.paidRsdMinor(), qint64(470000));
    QCOMPARE(settlement.remainingRsdMinor(), qint64(705000));

    // Half a para rounds up: 0,01 EUR at 117,55 is 117,55 para.
    const auto cent = makeInvoice({.totalMinor = 3, .market = "foreign", .currency = "EUR", .rateScaled = 117550000});
    QCOMPARE(InvoiceSettlement(cent, 0, 1).paidRsdMinor(), qint64(118));
    // The other two cents come to 235,1 para, which rounds down to 235.
    QCOMPARE(InvoiceSettlement(cent, 0, 1).remainingRsdMinor(), qint64(235));
}

void InvoiceSettlementTest::listItemGivesStatusAndMarket()
{
    // The second argument covers the whole total, so the item reports paid with nothing remaining.
    InvoiceListItem item = listItem({.invoiceNumber = 4, .invoiceYear = 2025}, 10000);
    QCOMPARE(item.status(), InvoiceStatus::paid);
    QCOMPARE(item.settlement().remainingMinor(), qint64(0));
    QCOMPARE(item.numberLabel(), QStringLiteral("4/2025"));

    QCOMPARE(item.market(), InvoiceMarket::domestic);
    // The market follows the client's field on the item. The invoice itself is left unchanged
    // here.
    item.clientMarket = QStringLiteral("foreign");
    QCOMPARE(item.market(), InvoiceMarket::foreign);

    // The status is worked out again on each call, so a change made after the first call is seen,
    // and a text outside the known statuses throws.
    item.invoice.status = QStringLiteral("archived");
    QVERIFY_THROWS_EXCEPTION(korvik::ArgumentError, item.status());
}

KORVIK_TEST_GUILESS_MAIN(InvoiceSettlementTest)
#include "invoice_settlement_test.moc"
