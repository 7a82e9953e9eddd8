/*
 * Drives the invoices page and its cards as live widgets and checks what a user would meet:
 * filters, counts, table or card rows, widget reuse, menus and failure texts. Tests that need no
 * database build a FedPage, which puts the page in a ScreenHost without a container and hands it a
 * list directly; the two that need providers make a container first and then a host on it.
 * document() and threeDocuments() supply the items, and expected orders such as 2, 1, 3 follow
 * from their dates and ids. Layout and list work may finish after the call that starts it, so such
 * states are awaited with the QTRY macros before plain checks follow.
 */
#include "account_workspace_fixture.h"
#include "screen_host.h"
#include "test_main.h"

#include "app/design/design_label.h"
#include "app/design/design_menu_panel.h"
#include "app/design/design_table_heading.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "document_rows.h"
#include "domain/invoice_fixtures.h"
#include "features/invoices/presentation/invoice_card.h"
#include "features/invoices/presentation/invoice_card_texts.h"
#include "features/invoices/presentation/invoice_rows_view.h"
#include "features/invoices/presentation/invoices_page.h"
#include "features/invoices/presentation/new_invoice_menu.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::app::providers::ProviderContainer;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::ScreenHost;
using korvik::testsupport::tap;

namespace {

// Builds one list item whose visible texts all derive from the id and the issue date, so a test
// can predict them: id 5 with the default date gives number 5, display number "5/2025" and first
// item description "Usluga 5".
InvoiceListItem document(qint64 id, const QString &currency = QStringLiteral("RSD"),
                         const QString &kind = QStringLiteral("invoice"), QDate issued = QDate(2025, 3, 5))
{
    InvoiceSpec spec;
    spec.id = id;
    spec.kind = kind;
    spec.currency = currency;
    // The market follows from the currency, so a test picks both with one argument: RSD gives a
    // domestic document, EUR a foreign one.
    spec.market = currency == QLatin1String("RSD") ? QStringLiteral("domestic") : QStringLiteral("foreign");
    spec.issued = issued;
    spec.invoiceNumber = id;
    spec.invoiceYear = issued.year();
    spec.displayNumber = QString::number(id) + QLatin1Char('/') + QString::number(issued.year());
    InvoiceListItem item = listItem(spec);
    item.firstItemDescription = QStringLiteral("Usluga ") + QString::number(id);
    return item;
}

// Ids 1 and 2 share the date 5 March 2025 and id 3 is a proforma of November 2024. The page lists
// newer dates first and, on equal dates, the higher id first, hence 2, 1, 3. Tests that index this
// list use its own order, where position 1 is document 2.
QList<InvoiceListItem> threeDocuments()
{
    return {document(1), document(2, QStringLiteral("EUR")),
            document(3, QStringLiteral("RSD"), QStringLiteral("proforma"), QDate(2024, 11, 2))};
}

// A missing label gives an empty string, so the caller's comparison fails with both texts printed
// instead of dereferencing null.
QString countText(InvoicesPage *page)
{
    auto *label = page->findChild<korvik::design::DesignLabel *>(QStringLiteral("invoiceCount"));
    return label ? label->text() : QString();
}

// A page outside any workspace, fed the list as the stream would.
struct FedPage
{
    explicit FedPage(QList<InvoiceListItem> items, QSize size = {1280, 900},
                     InvoiceStatusFilter initial = InvoiceStatusFilter::all)
        : host(
              nullptr, [initial] { return new InvoicesPage(initial); }, size)
    {
        // The page exists once the host is built, so the list can be handed over here and a test
        // starts with the documents already given to the page.
        page()->showDocuments(std::move(items));
    }
    InvoicesPage *page() const { return host.topAs<InvoicesPage>(); }
    template <typename T = QWidget> T *find(const QString &name) const { return page()->findChild<T *>(name); }
    QComboBox *combo(const QString &name) const { return find<QComboBox>(name); }
    // Selects by the visible text, so a renamed or missing choice fails with its name in the
    // message. The QVERIFY2 macros return from this helper, not from the test that called it.
    void choose(const QString &comboName, const QString &text) const
    {
        QComboBox *box = combo(comboName);
        QVERIFY2(box, qPrintable(comboName));
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
    }

    ScreenHost host;
};

// Flattens a menu to its labels in order, with "|" for a divider, so one list comparison checks
// wording, order and grouping together.
QStringList menuLabels(const korvik::design::DesignMenuPanel *menu)
{
    QStringList labels;
    for (const korvik::design::DesignMenuEntry &entry : menu->entries())
        labels.append(entry.kind == korvik::design::DesignMenuEntry::Kind::Divider ? QStringLiteral("|") : entry.label);
    return labels;
}

} // namespace

// Qt Test runs the private slots one by one, and a slot ending in _data fills the table for the
// test of the same name. Every test builds its own page or card, so none depends on what an
// earlier one left behind.
class InvoicesPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anEmptyWorkspaceSaysSoUnderTheFilters();
    void eachFilterNarrowsTheList_data();
    void eachFilterNarrowsTheList();
    void blanksShowTheClearButtonButFilterNothing();
    void yearChoicesHoldTheCurrentYearOnce();
    void openedForCollectionTheResetShowsAtOnce();
    void resetSetsEveryFieldBack();
    void aFailingStreamShowsOnlyItsText();
    void tableFromAWindow1000WideAndFilterWidths_data();
    void tableFromAWindow1000WideAndFilterWidths();
    void cardLayoutSwitchesAt760();
    void onlyRowsNearTheViewHaveCardsAndTheyAreReused();
    void newDocumentMenusOpenOnHoverAndCloseAfterTheTimer();
    void cardMenuOfASentInvoiceHasGroupsAndNoSefActions();
    void anActionOnADocumentDeletedElsewhereFailsAndTheCardWorksAgain();
    void aWriteOfOneDocumentKeepsTheOtherRowsAsTheyWere();
    void aDocumentIssuedIntoAnOpenListIsDrawnInFull();
    void aLaterListWinsOverOneStillWorkedOut();
};

void InvoicesPageTest::anEmptyWorkspaceSaysSoUnderTheFilters()
{
    FedPage fed({});
    QTRY_VERIFY(fed.find(QStringLiteral("invoicesEmpty")));
    QVERIFY(fed.find(QStringLiteral("invoicesEmpty"))->isVisible());
    QVERIFY(fed.find(QStringLiteral("invoiceSearchField"))->isVisible());
    QVERIFY(fed.find(QStringLiteral("invoiceStatusFilter"))->isVisible());
    // Whatever the filters say.
    fed.choose(QStringLiteral("invoiceStatusFilter"), QStringLiteral("Plaćene"));
    // With no documents at all the empty message stays even when a status is chosen; the "no
    // match" message is for a list that has documents but none that pass the filters.
    QVERIFY(fed.find(QStringLiteral("invoicesEmpty"))->isVisible());
    QVERIFY(!fed.find(QStringLiteral("invoicesNoMatch"))->isVisible());
}

void InvoicesPageTest::eachFilterNarrowsTheList_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<qint64>>("shown");
    // The columns are the combo to change, the choice in it, the search text and the ids expected
    // in display order. An empty combo or search leaves that filter untouched.
    QTest::newRow("nothing chosen") << QString() << QString() << QString() << QList<qint64>{2, 1, 3};
    // "Devizne" stands for foreign currencies as a group, so of the three documents the EUR one
    // passes, while "RSD" in the next row keeps 1 and 3.
    QTest::newRow("Devizne") << QStringLiteral("invoiceCurrencyFilter") << QStringLiteral("Devizne") << QString()
                             << QList<qint64>{2};
    QTest::newRow("RSD") << QStringLiteral("invoiceCurrencyFilter") << QStringLiteral("RSD") << QString()
                         << QList<qint64>{1, 3};
    QTest::newRow("Predračuni") << QStringLiteral("invoiceKindFilter") << QStringLiteral("Predračuni") << QString()
                                << QList<qint64>{3};
    // None of the three documents is a draft, so this row expects an empty list and takes the "no
    // match" branch of the test.
    QTest::newRow("Nacrt") << QStringLiteral("invoiceStatusFilter") << QStringLiteral("Nacrt") << QString()
                           << QList<qint64>{};
    QTest::newRow("2024") << QStringLiteral("invoiceYearFilter") << QStringLiteral("2024") << QString()
                          << QList<qint64>{3};
    // The blanks around the text and the lower case letter must not matter: "  usluga 2 " still
    // finds "Usluga 2", and documents 1 and 3 stay out.
    QTest::newRow("search on the description")
        << QString() << QString() << QStringLiteral("  usluga 2 ") << QList<qint64>{2};
}

void InvoicesPageTest::eachFilterNarrowsTheList()
{
    QFETCH(QString, combo);
    QFETCH(QString, choice);
    QFETCH(QString, search);
    QFETCH(QList<qint64>, shown);
    FedPage fed(threeDocuments());
    if (!combo.isEmpty())
        fed.choose(combo, choice);
    if (!search.isEmpty())
        fed.find<QLineEdit>(QStringLiteral("invoiceSearchField"))->setText(search);
    QList<qint64> ids;
    for (const InvoiceWorkspaceEntry &entry : fed.page()->shownEntries())
        ids.append(entry.item.invoice.id);
    QCOMPARE(ids, shown);
    // An empty result is announced by the "no match" text; otherwise the count label must give the
    // number of rows that passed, for example 2 for the RSD row.
    if (shown.isEmpty()) {
        QVERIFY(fed.find(QStringLiteral("invoicesNoMatch"))->isVisible());
    } else {
        QCOMPARE(countText(fed.page()), QStringLiteral("Prikazano: %1 dokumenata").arg(shown.size()));
    }
    // The reset button is shown exactly when a combo or the search was changed, so the "nothing
    // chosen" row expects it hidden.
    QCOMPARE(fed.find(QStringLiteral("resetInvoiceFilters"))->isVisible(), !combo.isEmpty() || !search.isEmpty());
}

void InvoicesPageTest::blanksShowTheClearButtonButFilterNothing()
{
    FedPage fed(threeDocuments());
    auto *search = fed.find<QLineEdit>(QStringLiteral("invoiceSearchField"));
    auto *clear = search->findChild<QAction *>(QStringLiteral("clearInvoiceSearch"));
    QVERIFY(clear);
    QVERIFY(!clear->isVisible());
    // Three blanks are text in the field, so the clear button appears, but they are no search
    // term: no filter counts as active, the reset button stays hidden and all three documents
    // remain.
    search->setText(QStringLiteral("   "));
    QVERIFY(clear->isVisible());
    QCOMPARE(clear->toolTip(), QStringLiteral("Obriši pretragu"));
    QVERIFY(!fed.page()->filtersActive());
    QVERIFY(!fed.find(QStringLiteral("resetInvoiceFilters"))->isVisible());
    QCOMPARE(fed.page()->shownEntries().size(), 3);
    // The clear button empties the text only.
    fed.choose(QStringLiteral("invoiceKindFilter"), QStringLiteral("Fakture"));
    // The kind filter was set just before, so its surviving choice shows that clearing the search
    // does not act as a full reset.
    clear->trigger();
    QCOMPARE(search->text(), QString());
    QCOMPARE(fed.combo(QStringLiteral("invoiceKindFilter"))->currentText(), QStringLiteral("Fakture"));
}

void InvoicesPageTest::yearChoicesHoldTheCurrentYearOnce()
{
    // The dates are taken relative to today, so the expected choices hold in whatever year the
    // test runs.
    const QDate today = QDate::currentDate();
    FedPage fed({document(1, QStringLiteral("RSD"), QStringLiteral("invoice"), today),
                 document(2, QStringLiteral("RSD"), QStringLiteral("invoice"), today.addYears(-2))});
    QComboBox *years = fed.combo(QStringLiteral("invoiceYearFilter"));
    QStringList texts;
    for (int i = 0; i < years->count(); ++i)
        texts.append(years->itemText(i));
    // The choices are "Sve", then the years from newest to oldest. The year between the two
    // documents is absent because no document has it, and the current year appears once although
    // both a document and the page itself call for it.
    QCOMPARE(texts,
             (QStringList{QStringLiteral("Sve"), QString::number(today.year()), QString::number(today.year() - 2)}));
    // Without any document of this year it is still there.
    fed.page()->showDocuments({document(2, QStringLiteral("RSD"), QStringLiteral("invoice"), today.addYears(-2))});
    // Now the current year comes from the page alone. It keeps index 1, right after "Sve", and the
    // count stays 3: "Sve", this year and the year of the one document.
    QCOMPARE(years->findText(QString::number(today.year())), 1);
    QCOMPARE(years->count(), 3);
}

void InvoicesPageTest::openedForCollectionTheResetShowsAtOnce()
{
    // The page opens with a status filter that nobody chose by hand. It still counts as active, so
    // the reset button is there before any input.
    FedPage fed(threeDocuments(), {1280, 900}, InvoiceStatusFilter::outstanding);
    QVERIFY(fed.find(QStringLiteral("resetInvoiceFilters"))->isVisible());
    QCOMPARE(fed.combo(QStringLiteral("invoiceStatusFilter"))->currentText(), QStringLiteral("Za naplatu"));
    // Reset goes back to "Sve", not to the filter the page was opened with, which is why the
    // button can disappear afterwards.
    tap(fed.find(QStringLiteral("resetInvoiceFilters")));
    QCOMPARE(fed.combo(QStringLiteral("invoiceStatusFilter"))->currentText(), QStringLiteral("Sve"));
    QVERIFY(!fed.find(QStringLiteral("resetInvoiceFilters"))->isVisible());
}

void InvoicesPageTest::resetSetsEveryFieldBack()
{
    FedPage fed(threeDocuments());
    // All five fields are changed first, so a field that reset forgot would show up in the checks
    // after the tap.
    fed.find<QLineEdit>(QStringLiteral("invoiceSearchField"))->setText(QStringLiteral("nema"));
    fed.choose(QStringLiteral("invoiceCurrencyFilter"), QStringLiteral("RSD"));
    fed.choose(QStringLiteral("invoiceKindFilter"), QStringLiteral("Predračuni"));
    fed.choose(QStringLiteral("invoiceStatusFilter"), QStringLiteral("Storno"));
    fed.choose(QStringLiteral("invoiceYearFilter"), QStringLiteral("2024"));
    QVERIFY(fed.find(QStringLiteral("invoicesNoMatch"))->isVisible());
    tap(fed.find(QStringLiteral("resetInvoiceFilters")));
    QCOMPARE(fed.find<QLineEdit>(QStringLiteral("invoiceSearchField"))->text(), QString());
    // Index 0 is the unfiltered choice of each combo, so the index is enough and the labels need
    // not be repeated here.
    for (const QString &name : {QStringLiteral("invoiceCurrencyFilter"), QStringLiteral("invoiceKindFilter"),
                                QStringLiteral("invoiceStatusFilter"), QStringLiteral("invoiceYearFilter")})
        QCOMPARE(fed.combo(name)->currentIndex(), 0);
    QCOMPARE(fed.page()->shownEntries().size(), 3);
    QCOMPARE(countText(fed.page()), QStringLiteral("Prikazano: 3 dokumenata"));
}

void InvoicesPageTest::aFailingStreamShowsOnlyItsText()
{
    FedPage fed(threeDocuments());
    // The page receives the error as an exception_ptr and puts the text of the exception behind
    // its own prefix. The search field is hidden meanwhile, although a list had been shown before.
    fed.page()->showFailure(std::make_exception_ptr(korvik::StateError(QStringLiteral("Baza je zaključana."))));
    auto *failure = fed.find<QLabel>(QStringLiteral("invoicesFailure"));
    QVERIFY(failure->isVisible());
    QCOMPARE(failure->text(), QStringLiteral("Fakture nisu dostupne: Baza je zaključana."));
    QVERIFY(!fed.find(QStringLiteral("invoiceSearchField"))->isVisible());
    // A failure is not final: the next list removes the message and brings the filters back on the
    // same page.
    fed.page()->showDocuments(threeDocuments());
    QVERIFY(!failure->isVisible());
    QVERIFY(fed.find(QStringLiteral("invoiceSearchField"))->isVisible());
}

void InvoicesPageTest::tableFromAWindow1000WideAndFilterWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("table");
    QTest::addColumn<int>("filterWidth");
    // The rows sit on both sides of two limits: table rows begin at 1000, and the fixed filter
    // width of 190 holds down to 600.
    QTest::newRow("999") << 999 << false << 190;
    QTest::newRow("1000") << 1000 << true << 190;
    QTest::newRow("600") << 600 << false << 190;
    // Below 600 the filter takes half of what is left after 42: (599 - 42) / 2 is 557 / 2, which
    // integer division makes 278.
    QTest::newRow("599") << 599 << false << (599 - 42) / 2;
}

void InvoicesPageTest::tableFromAWindow1000WideAndFilterWidths()
{
    QFETCH(int, width);
    QFETCH(bool, table);
    QFETCH(int, filterWidth);
    FedPage fed(threeDocuments(), {width, 900});
    QTRY_COMPARE(fed.page()->usesTableRows(), table);
    QCOMPARE(fed.find(QStringLiteral("invoiceTableHeading"))->isVisible(), table);
    // Rows are painted; the live card a row gets (under the pointer, or asked for) has the same form.
    InvoiceRowsView *rows = fed.page()->rows();
    QTRY_VERIFY(!rows->rowsInView().isEmpty());
    // The view must reserve exactly the height the delegate measures for the row at the current
    // width; with a difference, painted rows would overlap or leave gaps.
    QCOMPARE(rows->delegate()->heightOf(*rows->model()->rowAt(0), rows->width()), rows->rowRect(0).height());
    // cardAt() supplies the live card for a row, and that card must choose the same form as the
    // painted row, or the row would change shape when the card takes its place.
    for (int row : rows->rowsInView())
        QCOMPARE(rows->cardAt(row)->isTableRow(), table);
    QTRY_COMPARE(fed.find(QStringLiteral("invoiceStatusFilterField"))->width(), filterWidth);
}

void InvoicesPageTest::cardLayoutSwitchesAt760()
{
    InvoiceListItem item = document(5);
    // The check time is what feeds the "SEF status proveren" line tested at the end, where
    // 2025-04-01 9:05 is written as "01.04.2025. 09:05".
    item.invoice.sefStatusCheckedAt = korvik::DateTime::local(2025, 4, 1, 9, 5);
    item.paymentsSumMinor = 2500;
    ScreenHost host(nullptr, [item] { return new InvoiceCard(item); }, {1200, 400});
    auto *card = host.topAs<InvoiceCard>();
    // The same card is resized from 759 to 760, so the test also covers switching the layout of an
    // existing card, not just the choice made at creation.
    for (auto [width, single] : {std::pair{759, false}, std::pair{760, true}}) {
        card->setFixedWidth(width);
        QTRY_COMPARE(card->width(), width);
        QTRY_COMPARE(card->usesSingleRow(), single);
        auto *menu = card->menuButton();
        auto *amount = card->findChild<QWidget *>(QStringLiteral("invoiceAmount-5"));
        QVERIFY(menu && amount);
        // Both positions are mapped to the card, because the widgets may sit in nested layouts
        // whose own coordinates cannot be compared.
        const QPoint menuAt = menu->mapTo(card, QPoint(0, 0));
        const QPoint amountAt = amount->mapTo(card, QPoint(0, 0));
        // One row: the amount stands beside the information; stacked it comes under it.
        if (single)
            QVERIFY(amountAt.y() < 40);
        else
            QVERIFY2(amountAt.y() > 80, qPrintable(QString::number(amountAt.y())));
        QCOMPARE(menu->size(), QSize(48, 48));
        // The button is 48 wide, so its left edge may be at most 711 on a card of 759; beyond that
        // it would be cut off.
        QVERIFY(menuAt.x() + 48 <= width);
    }
    QStringList texts;
    for (auto *label : card->findChildren<korvik::design::DesignLabel *>())
        texts.append(label->text());
    QVERIFY(texts.contains(QStringLiteral("Faktura 5/2025")));
    QVERIFY(texts.contains(QStringLiteral("SEF: Nije poslato")));
    QVERIFY(texts.contains(QStringLiteral("SEF status proveren: 01.04.2025. 09:05")));
    QVERIFY(card->findChild<QWidget *>(QStringLiteral("sefStatus-5")));
}

void InvoicesPageTest::onlyRowsNearTheViewHaveCardsAndTheyAreReused()
{
    QList<InvoiceListItem> many;
    // The ids run against 300 dates, so every date has two documents: 1 and 301 both fall on 2
    // January, 300 and 600 on 1 January. Rows therefore cannot be found by id order, and the test
    // reads ids through the model.
    for (qint64 id = 1; id <= 600; ++id)
        many.append(
            document(id, QStringLiteral("RSD"), QStringLiteral("invoice"), QDate(2025, 1, 1).addDays(id % 300)));
    FedPage fed(many, {1280, 900});
    InvoiceRowsView *rows = fed.page()->rows();
    auto idOf = [rows](int row) { return rows->model()->rowAt(row)->item.invoice.id; };
    QTRY_VERIFY(!rows->rowsInView().isEmpty());
    QCOMPARE(fed.page()->shownEntries().size(), 600);
    QScrollBar *bar = fed.page()->scrollArea()->verticalScrollBar();
    // The scroll range must be long enough that the stops at one third, two thirds and the end
    // show different rows.
    QTRY_VERIFY(bar->maximum() > 10000);

    // Rows are painted: six hundred rows and only the live cards asked for are widgets.
    bar->setValue(bar->maximum() / 3);
    QTRY_VERIFY(!rows->rowsInView().isEmpty());
    const qint64 middleFirst = idOf(rows->rowsInView().first());
    // Asking for the card of each row in view creates the widgets, which makes the count taken
    // next a fair baseline for the later stops.
    for (int row : rows->rowsInView())
        QVERIFY(rows->cardAt(row));
    const int cards = rows->cardCount();
    QVERIFY2(cards < 60, qPrintable(QString::number(cards)));
    // The widgets themselves are remembered, so reuse can be checked by pointer and not just by
    // number.
    const QList<InvoiceCard *> before = rows->findChildren<InvoiceCard *>();

    bar->setValue(bar->maximum() * 2 / 3);
    // The row at the top must have changed before going on; otherwise the jump to the end might be
    // measured from a view that never moved.
    QTRY_VERIFY(idOf(rows->rowsInView().first()) != middleFirst);
    bar->setValue(bar->maximum());
    QTRY_COMPARE(idOf(rows->rowsInView().last()), fed.page()->shownEntries().last().item.invoice.id);
    for (int row : rows->rowsInView())
        QVERIFY(rows->cardAt(row));
    // Scrolling handed the same widgets to other rows.
    QVERIFY2(rows->cardCount() <= cards + 2,
             qPrintable(QStringLiteral("%1 then %2").arg(cards).arg(rows->cardCount())));
    // A card now shown is one of the remembered widgets, unless the total has grown, which the
    // check above limits to two more.
    for (InvoiceCard *card : rows->shownCards())
        QVERIFY(before.contains(card) || rows->cardCount() > cards);
}

void InvoicesPageTest::newDocumentMenusOpenOnHoverAndCloseAfterTheTimer()
{
    FedPage fed(threeDocuments());
    NewInvoiceMenu *foreign = fed.page()->newMenu(korvik::invoices::InvoiceMarket::foreign);
    QCOMPARE(foreign->objectName(), QStringLiteral("newforeignInvoiceButton"));
    QCOMPARE(fed.page()->newMenu(korvik::invoices::InvoiceMarket::domestic)->objectName(),
             QStringLiteral("newdomesticInvoiceButton"));
    // The events are made by hand and sent directly, so the test does not depend on a real
    // pointer. sendEvent() returns after the handler has run, which is why the menu can be checked
    // at once.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(foreign, &enter);
    QVERIFY(foreign->menu());
    QStringList labels = menuLabels(foreign->menu());
    QCOMPARE(labels, (QStringList{QStringLiteral("Devizna faktura"), QStringLiteral("Devizni predračun"),
                                  QStringLiteral("Devizni avansni račun")}));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(foreign, &leave);
    // Leaving the button does not close the menu but starts a timer of 180 ms, which gives the
    // pointer time to cross from the button to the panel.
    QVERIFY(foreign->closeTimer().isActive());
    QCOMPARE(foreign->closeTimer().interval(), 180);
    // The pointer reaching an entry keeps it open.
    emit foreign->menu()->pointerEntered();
    QVERIFY(!foreign->closeTimer().isActive());
    // Leaving the panel starts the wait again, and this time nothing stops it, so the menu goes
    // away by itself.
    emit foreign->menu()->pointerLeft();
    QTRY_VERIFY(!foreign->menu());

    // Choosing an entry opens the editor for that kind and market (a stand-in page here).
    foreign->openMenu();
    tap(foreign->menu()->entryWidget(QStringLiteral("Devizni predračun")));
    // Depth 2 is the invoices page with the newly opened page on top of it.
    QTRY_COMPARE(fed.host.depth(), 2);
}

void InvoicesPageTest::cardMenuOfASentInvoiceHasGroupsAndNoSefActions()
{
    FedPage fed({document(4)}, {900, 900});
    // The card is asked for again and again until the view has a row 0 to give one for.
    QTRY_VERIFY(fed.page()->rows()->cardAt(0));
    auto *card = fed.page()->rows()->cardAt(0);
    QCOMPARE(card->menuButton()->objectName(), QStringLiteral("invoiceMenu-4"));
    QCOMPARE(card->menuButton()->toolTip(), QStringLiteral("Akcije fakture"));
    korvik::design::DesignMenuPanel *menu = card->openMenu();
    QVERIFY(menu);
    // The two dividers split the menu into editing and payments, PDF and sharing, and the
    // cancelling and deleting entries.
    QCOMPARE(menuLabels(menu),
             (QStringList{QStringLiteral("Pregledaj"), QStringLiteral("Izmeni"), QStringLiteral("Uplate"),
                          QStringLiteral("Dodaj uplatu"), QStringLiteral("Označi plaćenom"), QStringLiteral("Ponovi"),
                          QStringLiteral("|"), QStringLiteral("Pregled PDF-a"), QStringLiteral("Preuzmi PDF"),
                          QStringLiteral("Štampaj"), QStringLiteral("Pošalji emailom"), QStringLiteral("Podeli"),
                          QStringLiteral("|"), QStringLiteral("Storniraj fakturu"), QStringLiteral("Obriši")}));
    // Entries flagged as destructive are collected in menu order, so an extra flag fails the
    // comparison just as a missing one does.
    QStringList destructive;
    for (const korvik::design::DesignMenuEntry &entry : menu->entries()) {
        if (entry.destructive)
            destructive.append(entry.label);
    }
    QCOMPARE(destructive, (QStringList{QStringLiteral("Storniraj fakturu"), QStringLiteral("Obriši")}));
    QVERIFY(!menuLabels(menu).contains(QStringLiteral("Pošalji na SEF")));
    menu->closeMenu();
}

void InvoicesPageTest::anActionOnADocumentDeletedElsewhereFailsAndTheCardWorksAgain()
{
    // The workspace is declared first and the host last, so they are destroyed in reverse: the
    // page goes before its container, and the container before the workspace.
    AccountWorkspaceFixture workspace;
    // The list still shows a document that is no longer in the database.
    ProviderContainer container(
        {korvik::app::appDatabaseProvider.overrideWithValue(workspace.database()),
         korvik::app::invoicesProvider.overrideWithValue(QList<InvoiceListItem>{document(41)})});
    ScreenHost host(&container, [] { return new InvoicesPage; }, {900, 900});
    auto *page = host.topAs<InvoicesPage>();
    QTRY_VERIFY(page->rows()->cardAt(0));
    InvoiceCard *card = page->rows()->cardAt(0);
    QCOMPARE(card->menuButton()->objectName(), QStringLiteral("invoiceMenu-41"));
    korvik::design::DesignMenuPanel *menu = card->openMenu();
    QVERIFY(menu);
    tap(menu->entryWidget(QStringLiteral("Označi plaćenom")));
    QTRY_COMPARE(host.notice(), QStringLiteral("Akcija nije dostupna. Pokušajte ponovo."));
    // The card is busy while the action runs. The notice alone would not prove that this state
    // ended, so the button and a second openMenu() are checked as well.
    QTRY_VERIFY(!card->isBusy());
    QVERIFY(card->menuButton()->isEnabled());
    QVERIFY(card->openMenu());
}

void InvoicesPageTest::aWriteOfOneDocumentKeepsTheOtherRowsAsTheyWere()
{
    FedPage fed(threeDocuments());
    InvoiceListModel *model = fed.page()->model();
    QTRY_VERIFY(!fed.page()->rows()->rowsInView().isEmpty());
    // The row pointers are kept from before the update, so the test can tell an object that was
    // kept from an equal one that was built anew.
    const InvoiceListRowPtr first = model->rowOf(1);
    const InvoiceListRowPtr proforma = model->rowOf(3);
    const InvoiceListRowPtr foreign = model->rowOf(2);
    QVERIFY(first && proforma && foreign);

    QList<InvoiceListItem> next = threeDocuments();
    // Position 1 in this list is document 2, so it alone differs from the list shown before.
    next[1].paymentsSumMinor = 100;
    next[1].paymentCount = 1;
    fed.page()->showDocuments(next);
    // The same row values, so the same texts, keys, heights and pixels.
    QCOMPARE(model->rowOf(1).get(), first.get());
    QCOMPARE(model->rowOf(3).get(), proforma.get());
    QVERIFY(model->rowOf(2).get() != foreign.get());
    QCOMPARE(model->rowOf(2)->item.paymentsSumMinor, qint64(100));
    QCOMPARE(countText(fed.page()), QStringLiteral("Prikazano: 3 dokumenata"));
    // A filter keeps them too.
    fed.choose(QStringLiteral("invoiceCurrencyFilter"), QStringLiteral("RSD"));
    // RSD leaves documents 1 and 3. Document 1 is the newer and moves up to row 0, still as the
    // same object.
    QCOMPARE(model->shownCount(), 2);
    QCOMPARE(model->rowAt(0).get(), first.get());
}

void InvoicesPageTest::aDocumentIssuedIntoAnOpenListIsDrawnInFull()
{
    using korvik::database::Session;
    using korvik::testing::DocumentRows;
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    korvik::testing::write(*db, [](Session &s) {
        DocumentRows rows(s);
        rows.company();
        const qint64 client = rows.client(QStringLiteral("Klijent Jug d.o.o."), QStringLiteral("101202303"));
        rows.document({.issued = korvik::DateTime::local(2025, 3, 5), .clientId = client, .number = 1});
    });
    // Only the database is overridden here, so the page gets its list by way of the invoices
    // provider and must notice the later write by itself.
    ProviderContainer container({korvik::app::appDatabaseProvider.overrideWithValue(db)});
    ScreenHost host(&container, [] { return new InvoicesPage; }, {900, 900});
    auto *page = host.topAs<InvoicesPage>();
    InvoiceRowsView *rows = page->rows();
    QTRY_COMPARE(rows->rowsInView().size(), 1);

    // An advance issued while the list is open comes in at the top.
    korvik::testing::write(*db, [](Session &s) {
        // The advance is dated 2 April, after the first document of 5 March, so it is expected in
        // row 0 and pushes the older one down to row 1.
        DocumentRows(s).document({.kind = QStringLiteral("advance"),
                                  .status = QStringLiteral("paid"),
                                  .issued = korvik::DateTime::local(2025, 4, 2),
                                  .number = 2});
    });
    QTRY_COMPARE(countText(page), QStringLiteral("Prikazano: 2 dokumenata"));
    QTRY_COMPARE(rows->rowsInView().size(), 2);
    // Layout and paint events still waiting are handled first, so the picture and the rectangles
    // below describe the same state.
    QCoreApplication::processEvents();
    const QImage drawn = rows->grab().toImage();
    int bottom = 0;
    for (int row = 0; row < 2; ++row) {
        const InvoiceListItem &item = page->model()->rowAt(row)->item;
        const QRect rect = rows->rowRect(row);
        // Each row has its full measured height, one below the other, inside the view.
        QCOMPARE(rect.height(), rows->delegate()->heightOf(*page->model()->rowAt(row), rows->width()));
        QVERIFY2(rect.height() > 60, qPrintable(QString::number(rect.height())));
        // QRect::bottom() is the last line inside the rectangle, so a row directly below starts at
        // bottom + 1; a smaller top than the previous bottom would mean an overlap.
        QVERIFY(rect.top() >= bottom);
        QVERIFY(rows->rect().contains(rect));
        bottom = rect.bottom();
        // Not an empty band: the row's pixels hold more than the background.
        QSet<QRgb> colours;
        // The band is cut to the picture, so pixel() is never asked for a point outside it.
        const QRect band = rect.intersected(drawn.rect());
        // Every second line and third column is sampled, and both loops stop at the third colour.
        // A background with a single border colour would give two and fail.
        for (int y = band.top(); y <= band.bottom() && colours.size() < 3; y += 2)
            for (int x = band.left(); x <= band.right() && colours.size() < 3; x += 3)
                colours.insert(drawn.pixel(x, y));
        QVERIFY2(colours.size() >= 3, qPrintable(QString::number(row)));
        // Its texts and its actions button.
        InvoiceCard *card = rows->cardAt(row);
        QVERIFY(card);
        QCOMPARE(card->item(), item);
        QCOMPARE(card->texts().numberLine, invoiceCardTexts(item, std::nullopt).numberLine);
        QVERIFY(card->isVisible());
        // The live card must cover its painted row exactly, or the row would seem to jump when the
        // card appears.
        QCOMPARE(card->geometry(), rect);
        QVERIFY(card->menuButton()->isVisible());
        QVERIFY(rect.contains(card->menuButton()->mapTo(rows, card->menuButton()->rect().center())));
    }
    QCOMPARE(page->model()->rowAt(0)->item.invoice.documentKind, QStringLiteral("advance"));
    QCOMPARE(page->model()->rowAt(0)->item.invoice.id, rows->cardAt(0)->item().invoice.id);
}

void InvoicesPageTest::aLaterListWinsOverOneStillWorkedOut()
{
    FedPage fed(threeDocuments());
    bool firstShown = false;
    bool secondShown = false;
    // Two lists are handed over back to back, so the second arrives before the first is shown. The
    // callbacks tell which of them reached the page.
    fed.page()->receiveDocuments({document(7)}, [&firstShown] { firstShown = true; });
    fed.page()->receiveDocuments(threeDocuments().mid(0, 2), [&secondShown] { secondShown = true; });
    QTRY_VERIFY(secondShown);
    // The extra wait gives a late first list the chance to appear, so the next check means it was
    // dropped and not merely slow.
    QTest::qWait(20);
    QVERIFY(!firstShown);
    QList<qint64> ids;
    for (const InvoiceWorkspaceEntry &entry : fed.page()->shownEntries())
        ids.append(entry.item.invoice.id);
    // The second list holds documents 1 and 2, shown as 2, 1 because the dates are equal. An id 7
    // or 3 here would come from a list that should have been replaced.
    QCOMPARE(ids, (QList<qint64>{2, 1}));
    QCOMPARE(countText(fed.page()), QStringLiteral("Prikazano: 2 dokumenata"));

    // A page closed while its rows are worked out takes nothing.
    auto *closing = new InvoicesPage;
    bool shown = false;
    closing->receiveDocuments(threeDocuments(), [&shown] { shown = true; });
    // The page is deleted while its work is pending. The flag lives on past the wait, so a
    // callback arriving late would be seen in it.
    delete closing;
    QTest::qWait(50);
    QVERIFY(!shown);
}

KORVIK_TEST_MAIN(InvoicesPageTest)
#include "invoices_page_test.moc"
