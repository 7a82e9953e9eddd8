// The editor state without a window: how a row's texts read as amounts, how a stored item
// becomes a row, and which rows keep their stored SEF line codes in the content.

#include "invoice_fixtures.h"
#include "test_main.h"

#include "core/forms/description_editor/description_controller.h"
#include "features/invoices/application/invoice_service.h"
#include "features/invoices/domain/invoice_discount.h"
#include "features/invoices/presentation/editor/invoice_editor_page_state.h"
#include "features/settings/domain/invoice_settings.h"

#include <QTest>

using namespace korvik::invoices;
namespace database = korvik::database;

namespace {

// A stored item with SEF line codes.
database::InvoiceItem storedItem(const QString &description, qint64 priceMinor,
                                 std::optional<qint64> tenThousandths = std::nullopt)
{
    // Amounts are whole numbers in small units: 2500 thousandths is a quantity of 2.5, and a
    // `priceMinor` of 150000 is 1500.00. The finer price in ten-thousandths is left out unless a
    // test passes one. All three SEF codes are set, so a test can tell a kept code from a dropped
    // one.
    database::InvoiceItem item;
    item.description = description;
    item.quantityMilli = 2500;
    item.unit = QStringLiteral("sat");
    item.unitPriceMinor = priceMinor;
    item.unitPriceTenThousandths = tenThousandths;
    item.sefUnitCode = QStringLiteral("HUR");
    item.sefTaxCategory = QStringLiteral("SS");
    item.sefTaxExemptionReasonCode = QStringLiteral("PDV-RS-33");
    return item;
}

// A state that loaded a stored draft with `items`.
std::unique_ptr<InvoiceEditorPageState> loaded(const QList<database::InvoiceItem> &items)
{
    // The invoice id makes this an editor for a stored document. Nothing is read from a database:
    // the details are handed to `applyStored` directly, and `finishLoading` follows it, in that
    // order, before a test edits any row.
    InvoiceEditorInputs inputs;
    inputs.invoiceId = 1;
    auto state = std::make_unique<InvoiceEditorPageState>(inputs, QDate(2025, 3, 5));
    testing::InvoiceSpec spec;
    spec.status = QStringLiteral("draft");
    InvoiceDetails details;
    details.invoice = testing::makeInvoice(spec);
    details.items = items;
    state->applyStored(details, korvik::settings::InvoiceSettings{}, std::nullopt, std::nullopt);
    state->finishLoading();
    return state;
}

using RowEdit = std::function<void(InvoiceEditorPageState *)>;

} // namespace

// Lets QTest keep a `std::function` in a data column. The macro specializes a Qt template, so it
// has to stand outside any namespace, after the alias it names.
Q_DECLARE_METATYPE(RowEdit)

class InvoiceEditorStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs what a user may type with the numbers expected in the content: price in
    // hundredths, price in ten-thousandths only where more than two decimals were typed, and
    // quantity in thousandths.
    void rowReaders_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<qint64>("priceMinor");
        QTest::addColumn<std::optional<qint64>>("tenThousandths");
        QTest::addColumn<qint64>("quantityMilli");
        const std::optional<qint64> none;
        QTest::newRow("two decimals") << QStringLiteral("10,12") << QStringLiteral("1") << qint64(1012) << none
                                      << qint64(1000);
        // 10,1234 is kept exactly as 101234 ten-thousandths, and its hundredths are 1012.34
        // rounded to 1012. The quantity 1,5 becomes 1500.
        QTest::newRow("four decimals") << QStringLiteral("10,1234") << QStringLiteral("1,5") << qint64(1012)
                                       << std::optional<qint64>(101234) << qint64(1500);
        // 10,1250 is 1012.5 hundredths, exactly between two values, and goes up to 1013; the exact
        // 101250 is kept beside it. The quantity shows that a decimal point is read like a comma.
        QTest::newRow("four decimals half up") << QStringLiteral("10,1250") << QStringLiteral("2.25") << qint64(1013)
                                               << std::optional<qint64>(101250) << qint64(2250);
        // The smallest quantity that can be expressed, 0,001, is 1 thousandth. One decimal in the
        // price still gives no ten-thousandths.
        QTest::newRow("decimal point") << QStringLiteral("1500.5") << QStringLiteral("0,001") << qint64(150050) << none
                                       << qint64(1);
        // Blank, unreadable and negative texts all read as zero with no ten-thousandths, so
        // `content()` can be taken from a half-filled row at any time.
        QTest::newRow("blank") << QString() << QString() << qint64(0) << none << qint64(0);
        QTest::newRow("letters") << QStringLiteral("dvesta") << QStringLiteral("tri") << qint64(0) << none << qint64(0);
        QTest::newRow("negative") << QStringLiteral("-5") << QStringLiteral("-1") << qint64(0) << none << qint64(0);
        // One decimal too many makes the whole text unreadable: 1,23456 is neither rounded nor cut
        // to 1,2345, it gives 0. For quantities the bound is three decimals, so 1,2345 gives 0
        // too.
        QTest::newRow("five decimals") << QStringLiteral("1,23456") << QStringLiteral("1,2345") << qint64(0) << none
                                       << qint64(0);
    }
    void rowReaders()
    {
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        QFETCH(qint64, priceMinor);
        QFETCH(std::optional<qint64>, tenThousandths);
        QFETCH(qint64, quantityMilli);
        // A state without a stored document already has one row to type into. The texts go in
        // through the row and the amounts come out through `content()`, so the whole path from
        // typing to draft is covered.
        InvoiceEditorPageState state(InvoiceEditorInputs{}, QDate(2025, 3, 5));
        InvoiceItemFields *row = state.items().first();
        row->setPrice(price);
        row->setQuantity(quantity);
        const InvoiceItemDraft item = state.content().items.first();
        QCOMPARE(item.unitPriceMinor, priceMinor);
        QCOMPARE(item.unitPriceTenThousandths, tenThousandths);
        QCOMPARE(item.quantityMilli, quantityMilli);
    }

    // Covers the other direction, from stored numbers to texts. A price with two decimals is
    // written with a point, one with ten-thousandths with a comma and four decimals.
    void fromDatabase_data()
    {
        QTest::addColumn<qint64>("priceMinor");
        QTest::addColumn<std::optional<qint64>>("tenThousandths");
        QTest::addColumn<std::optional<QString>>("itemKind");
        QTest::addColumn<QString>("documentKind");
        QTest::addColumn<QString>("price");
        QTest::addColumn<std::optional<QString>>("kind");
        const std::optional<qint64> none;
        const auto text = [](const char *code) { return std::optional<QString>(QString::fromUtf8(code)); };
        // The item and the document disagree on purpose here: the item's own kind has to win over
        // the document's.
        QTest::newRow("two-decimal price, own kind")
            << qint64(150050) << none << text("goods") << QStringLiteral("service") << QStringLiteral("1500.50")
            << text("goods");
        // When ten-thousandths are stored they decide the text: 101234 gives 10,1234, although the
        // rounded 1012 alone would give 10.12.
        QTest::newRow("four-decimal price")
            << qint64(1012) << std::optional<qint64>(101234) << text("service") << QStringLiteral("service")
            << QStringLiteral("10,1234") << text("service");
        QTest::newRow("kind missing takes the document's")
            << qint64(100) << none << std::optional<QString>() << QStringLiteral("goods") << QStringLiteral("1.00")
            << text("goods");
        // Missing and empty are two different cases. A missing kind is filled with the document's
        // when the row is made, while an empty one leaves the row without a kind of its own.
        QTest::newRow("kind stored empty follows the document")
            << qint64(100) << none << text("") << QStringLiteral("goods") << QStringLiteral("1.00")
            << std::optional<QString>();
    }
    void fromDatabase()
    {
        QFETCH(qint64, priceMinor);
        QFETCH(std::optional<qint64>, tenThousandths);
        QFETCH(std::optional<QString>, itemKind);
        QFETCH(QString, documentKind);
        QFETCH(QString, price);
        QFETCH(std::optional<QString>, kind);
        database::InvoiceItem stored = storedItem(QStringLiteral("Konsultacije"), priceMinor, tenThousandths);
        stored.turnoverKind = itemKind;
        // 1250 basis points is 12.5 percent. The expected text below comes from the same
        // formatter, so this test does not fix how a discount is written.
        stored.discountBasisPoints = 1250;
        const auto row = InvoiceItemFields::fromDatabase(stored, documentKind);
        QCOMPARE(row->price(), price);
        QCOMPARE(row->description()->text(), QStringLiteral("Konsultacije"));
        QCOMPARE(row->unit(), QStringLiteral("sat"));
        QCOMPARE(row->discount(), InvoiceDiscount::format(1250));
        // The kind is compared by its code, and a row without a kind becomes an empty optional, so
        // "no kind" and "wrong kind" both show up as a mismatch.
        QCOMPARE(row->turnoverKind() ? std::optional<QString>(row->turnoverKind()->code()) : std::nullopt, kind);
        // Read back, the row gives the stored amounts again.
        QCOMPARE(row->quantityMilli(), stored.quantityMilli);
        // The texts made above are parsed again here. For 10,1234 that means 1012 and 101234 come
        // back, so opening and saving a document does not shift its prices.
        QCOMPARE(row->priceMinor(), stored.unitPriceMinor);
        QCOMPARE(row->priceTenThousandths(), stored.unitPriceTenThousandths);
    }

    // Each edit touches at most one of the two rows, and the flags say which row still has its
    // codes afterwards. The untouched row must keep them, so a change does not spread to its
    // neighbour.
    void sefCodesFollowUnchangedRows_data()
    {
        QTest::addColumn<RowEdit>("edit");
        QTest::addColumn<bool>("firstKeeps");
        QTest::addColumn<bool>("secondKeeps");
        QTest::newRow("unchanged") << RowEdit([](InvoiceEditorPageState *) {}) << true << true;
        // Discount and catalog tick are left out of the comparison with the stored item, so the
        // first row keeps its codes although both were set.
        QTest::newRow("discount and catalog tick do not count") << RowEdit([](InvoiceEditorPageState *state) {
            state->items().first()->setDiscount(QStringLiteral("10"));
            state->items().first()->setCatalog(true);
        }) << true << true;
        QTest::newRow("description changed") << RowEdit([](InvoiceEditorPageState *state) {
            state->items().first()->description()->load(std::nullopt, QStringLiteral("Nešto drugo"));
        }) << false << true;
        // The stored quantity is 2.5, so 3 is a real change.
        QTest::newRow("quantity changed")
            << RowEdit([](InvoiceEditorPageState *state) { state->items().first()->setQuantity(QStringLiteral("3")); })
            << false << true;
        // From 10,1234 to 10,1235 the rounded price stays 1012 hundredths. Only the
        // ten-thousandths differ, so this row fails if the comparison looks at the rounded price
        // alone.
        QTest::newRow("price changed") << RowEdit([](InvoiceEditorPageState *state) {
            state->items().at(1)->setPrice(QStringLiteral("10,1235"));
        }) << true << false;
        QTest::newRow("unit changed") << RowEdit([](InvoiceEditorPageState *state) {
            state->items().at(1)->setUnit(QStringLiteral("kom"));
        }) << true << false;
    }
    void sefCodesFollowUnchangedRows()
    {
        QFETCH(RowEdit, edit);
        QFETCH(bool, firstKeeps);
        QFETCH(bool, secondKeeps);
        // The first item has a plain two-decimal price, the second one ten-thousandths, so both
        // forms of price have to survive the way to text and back to count as unchanged.
        const auto state = loaded(
            {storedItem(QStringLiteral("Izrada sajta"), 150000), storedItem(QStringLiteral("Hosting"), 1012, 101234)});
        edit(state.get());
        const QList<InvoiceItemDraft> items = state->content().items;
        QCOMPARE(items.size(), 2);
        // The three codes go together: a row keeps all of them or none.
        for (const auto &[item, keeps] : {std::pair{items.at(0), firstKeeps}, std::pair{items.at(1), secondKeeps}}) {
            QCOMPARE(item.sefUnitCode.has_value(), keeps);
            QCOMPARE(item.sefTaxCategory.has_value(), keeps);
            QCOMPARE(item.sefTaxExemptionReasonCode.has_value(), keeps);
        }
        // The fallback makes this pass for a row that lost its code. Where the code was kept, it
        // must still be the stored one.
        QCOMPARE(items.at(0).sefUnitCode.value_or(QStringLiteral("HUR")), QStringLiteral("HUR"));
    }

    // Rows are matched with stored items by position and contents. After the removal, "Hosting"
    // stands at index 0 and is compared with "Izrada sajta", so it loses its codes though nobody
    // edited it.
    void aMovedRowDropsItsCodes()
    {
        const auto state = loaded(
            {storedItem(QStringLiteral("Izrada sajta"), 150000), storedItem(QStringLiteral("Hosting"), 1012, 101234)});
        // Removing the first row moves "Hosting" to the first position, where the stored item
        // is another one.
        state->removeItem(state->items().first());
        const QList<InvoiceItemDraft> items = state->content().items;
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().description, QStringLiteral("Hosting"));
        QVERIFY(!items.first().sefUnitCode);
        QVERIFY(!items.first().sefTaxCategory);
        QVERIFY(!items.first().sefTaxExemptionReasonCode);
        // A row added behind the stored ones has nothing to keep.
        state->addItem();
        // The new row takes index 1, where the stored document had an item with codes. The
        // position alone must not hand them on.
        QVERIFY(!state->content().items.at(1).sefUnitCode);
    }

    // An editor without any row would leave nothing to type into, so one is added even when the
    // stored list is empty. That row has no kind of its own, whereas the first row of a new
    // document starts as a service.
    void aStoredDocumentWithoutItemsOpensWithOneEmptyRow()
    {
        const auto state = loaded({});
        QCOMPARE(state->items().size(), 1);
        QVERIFY(!state->items().first()->turnoverKind());
        QCOMPARE(state->numberLabel(), QStringLiteral("Sledeći broj"));
        InvoiceEditorPageState fresh(InvoiceEditorInputs{}, QDate(2025, 3, 5));
        QCOMPARE(fresh.items().first()->turnoverKind(),
                 std::optional<InvoiceTurnoverKind>(InvoiceTurnoverKind::service));
        // No next number read yet.
        QCOMPARE(fresh.numberLabel(), QStringLiteral("Sledeći broj"));
    }
};

// The moc include has to follow the class, because the `Q_OBJECT` class is defined in this source
// file and not in a header.
KORVIK_TEST_GUILESS_MAIN(InvoiceEditorStateTest)
#include "invoice_editor_state_test.moc"
