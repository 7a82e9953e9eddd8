// Writes the invoice list as a table (1400 x 900) and as cards (900 x 900), in the light and
// the dark theme, and the cards with an open card menu, into build/<preset>/screenshots/; and
// the card menu in a window 1280 x 600, too short for it, at its start and scrolled to its end.
// Run under Xvfb for the real font rendering:
//   xvfb-run -a -s "-screen 0 1400x900x24" build/dev/tests/invoice_list_screenshot_test

#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_colors.h"
#include "app/design/design_menu_panel.h"
#include "core/time/date_time.h"
#include "domain/invoice_fixtures.h"
#include "features/invoices/presentation/actions/invoice_action_menu.h"
#include "features/invoices/presentation/invoice_card.h"
#include "features/invoices/presentation/invoice_rows_view.h"
#include "features/invoices/presentation/invoices_page.h"

#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;
namespace kit = korvik::design::testing;

namespace {

// Seven documents, newest first, covering draft, sent, partly paid, paid and cancelled states.
// Issue dates count back from today, so the dates in the pictures change with the day of the run.
QList<InvoiceListItem> sampleDocuments()
{
    const QDate today = QDate::currentDate();
    QList<InvoiceListItem> items;
    // Appends one document; everything not passed in is derived from the arguments. The order of
    // the calls below is the order of the list.
    auto add = [&](qint64 id, const QString &kind, const QString &status, const QString &currency, qint64 total,
                   std::optional<qint64> paid, const QString &client, const QString &description, int daysAgo) {
        InvoiceSpec spec;
        spec.id = id;
        spec.kind = kind;
        spec.status = status;
        spec.currency = currency;
        // The currency decides the market: RSD is domestic, anything else foreign.
        spec.market = currency == QLatin1String("RSD") ? QStringLiteral("domestic") : QStringLiteral("foreign");
        spec.totalMinor = total;
        spec.issued = today.addDays(-daysAgo);
        // Drafts stay without a number. Other documents take their id as number, so id 14 issued
        // in 2025 becomes "14/2025".
        if (status != QLatin1String("draft")) {
            spec.invoiceNumber = id;
            spec.invoiceYear = spec.issued.year();
            spec.displayNumber = QStringLiteral("%1/%2").arg(id).arg(spec.issued.year());
        }
        // Payment falls five days after issue. The paid samples were issued 21 and 60 days ago, so
        // both dates lie in the past.
        if (status == QLatin1String("paid"))
            spec.paidAt = DateTime::startOfDay(spec.issued.addDays(5));
        // The paid sum is passed beside the spec. For id 13 it is 3000000 of 9600000, which makes
        // that document partly paid.
        InvoiceListItem item = listItem(spec, paid);
        item.clientName = client;
        // Only clients billed in RSD get a tax number, so the foreign client shows how a row looks
        // without one.
        item.clientTaxId =
            currency == QLatin1String("RSD") ? std::optional<QString>(QStringLiteral("108123456")) : std::nullopt;
        item.firstItemDescription = description;
        items.append(item);
    };
    add(14, QStringLiteral("invoice"), QStringLiteral("sent"), QStringLiteral("RSD"), 18000000, std::nullopt,
        QStringLiteral("Studio Mirna d.o.o."), QStringLiteral("Izrada veb sajta, mart"), 2);
    add(13, QStringLiteral("invoice"), QStringLiteral("sent"), QStringLiteral("RSD"), 9600000, qint64(3000000),
        QStringLiteral("Kafeterija Dunav"), QStringLiteral("Održavanje aplikacije"), 9);
    add(12, QStringLiteral("invoice"), QStringLiteral("paid"), QStringLiteral("EUR"), 250000, qint64(250000),
        QStringLiteral("Nordlicht GmbH"), QStringLiteral("Software development, February"), 21);
    add(11, QStringLiteral("proforma"), QStringLiteral("draft"), QStringLiteral("RSD"), 4500000, std::nullopt,
        QStringLiteral("Zelena bašta"), QStringLiteral("Konsultacije"), 25);
    add(10, QStringLiteral("invoice"), QStringLiteral("draft"), QStringLiteral("RSD"), 1200000, std::nullopt,
        QStringLiteral("Pekara Klas"), QStringLiteral("Dizajn logotipa"), 30);
    add(9, QStringLiteral("invoice"), QStringLiteral("cancelled"), QStringLiteral("RSD"), 7200000, std::nullopt,
        QStringLiteral("Auto servis Brzi"), QStringLiteral("Servis opreme"), 44);
    add(8, QStringLiteral("advance"), QStringLiteral("paid"), QStringLiteral("RSD"), 5000000, qint64(5000000),
        QStringLiteral("Studio Mirna d.o.o."), QStringLiteral("Avans za izradu sajta"), 60);
    // Index 0 is the document added first, id 14. It alone carries SEF data, so adding another
    // document before it would move this data to the wrong one.
    items[0].invoice.sefStatus = QStringLiteral("sent");
    items[0].invoice.sefSalesInvoiceId = 4411;
    items[0].invoice.sefInvoiceId = 5511;
    items[0].invoice.sefRemoteStatus = QStringLiteral("Approved");
    items[0].invoice.sefRequestId = QStringLiteral("r-14");
    items[0].invoice.sefStatusCheckedAt = DateTime::local(today.year(), today.month(), today.day(), 9, 30);
    return items;
}

// The window owns the page through Qt's parent relation, so `page` is valid only as long as
// `window` lives.
struct Shot
{
    std::unique_ptr<QWidget> window;
    InvoicesPage *page = nullptr;
};

// Shows an invoices page in a window of the given size and fills it directly with the samples. The
// window is sized and shown before the documents arrive, and settled before the caller gets it.
Shot showPage(QSize size)
{
    Shot shot;
    shot.window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(shot.window.get());
    // Without margins the page gets the full requested width, on which the choice between table
    // and cards depends.
    layout->setContentsMargins(0, 0, 0, 0);
    shot.page = new InvoicesPage;
    // Adding the page to the layout makes it a child of the window, which then deletes it.
    layout->addWidget(shot.page);
    shot.window->resize(size);
    shot.window->show();
    shot.page->showDocuments(sampleDocuments());
    kit::settle(shot.window.get());
    return shot;
}

} // namespace

class InvoiceListScreenshotTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kit::useBundledFont(); }

    void list_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("table");
        QTest::newRow("table light") << false << true;
        QTest::newRow("table dark") << true << true;
        QTest::newRow("cards light") << false << false;
        QTest::newRow("cards dark") << true << false;
    }

    void list()
    {
        QFETCH(bool, dark);
        QFETCH(bool, table);
        kit::applySampleTheme(dark);
        // At 1400 pixels the page must choose the table, at 900 the cards; the test sets only the
        // width and never selects the form itself.
        Shot shot = showPage(table ? QSize(1400, 900) : QSize(900, 900));
        // The page may settle on its layout only after some events, so this keeps processing them
        // until the value matches or the time runs out.
        QTRY_COMPARE(shot.page->usesTableRows(), table);
        QTRY_VERIFY(!shot.page->rows()->shownCards().isEmpty());
        kit::settle(shot.window.get());
        const QImage image = shot.window->grab().toImage();
        // Both parts go into one arg() call and fill %1 and %2 together, for example
        // "/invoice-list-cards-dark.png".
        const QString name = QStringLiteral("/invoice-list-%1-%2.png")
                                 .arg(table ? QStringLiteral("table") : QStringLiteral("cards"),
                                      dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QVERIFY(image.save(kit::screenshotFolder() + name));
        // grab() scales its picture by the device pixel ratio, so this equality also requires a
        // ratio of 1.
        QCOMPARE(image.size(), shot.window->size());
    }

    void openCardMenu()
    {
        kit::applySampleTheme(false);
        Shot shot = showPage(QSize(900, 900));
        QTRY_VERIFY(!shot.page->rows()->shownCards().isEmpty());
        // The first card belongs to the document at the head of the list, id 14, the one with SEF
        // data.
        InvoiceCard *card = shot.page->rows()->cardAt(0);
        QVERIFY(card);
        // Opens the menu through the card itself, with the entries the card offers; the test for
        // the short window passes its own entries instead.
        design::DesignMenuPanel *menu = card->openMenu();
        QVERIFY(menu);
        kit::settle(shot.window.get());
        QVERIFY(shot.window->grab().toImage().save(kit::screenshotFolder() + u"/invoice-card-menu.png"_qs));
        menu->closeMenu();
    }

    void cardMenuInAShortWindowScrollsToEveryEntry()
    {
        kit::applySampleTheme(false);
        Shot shot = showPage(QSize(1280, 600));
        QTRY_VERIFY(!shot.page->rows()->shownCards().isEmpty());
        // The longest card menu, as a workspace with storno on and the SEF services shows it
        // (the page here has no workspace to read them from).
        InvoiceCard *card = nullptr;
        // Keeps the longest entry list found so far and its card. The strict comparison leaves the
        // first card in place on a tie, and `card` stays null if no card offers an entry.
        QList<design::DesignMenuEntry> entries;
        for (InvoiceCard *shown : shot.page->rows()->shownCards()) {
            QList<design::DesignMenuEntry> offered = invoiceMenuEntries(shown->item().invoice, true, true, true);
            if (offered.size() > entries.size()) {
                card = shown;
                entries = offered;
            }
        }
        QVERIFY(card);
        // The menu button is named after the invoice id, such as "invoiceMenu-14", so the menu
        // opens at the button of the chosen card.
        auto *button =
            card->findChild<QWidget *>(QStringLiteral("invoiceMenu-") + QString::number(card->item().invoice.id));
        QVERIFY(button);
        design::DesignMenuPanel *menu = design::openDesignMenu(button, entries);
        kit::settle(shot.window.get());
        // The menu must want more height than the window has; otherwise there would be nothing to
        // scroll and the checks below would prove little.
        QVERIFY(menu->sizeHint().height() > shot.window->height());
        // Although its content is taller, the panel itself has to stay within the window.
        QVERIFY(shot.window->rect().contains(menu->geometry()));
        QVERIFY(shot.window->grab().toImage().save(kit::screenshotFolder() + u"/invoice-card-menu-1280x600.png"_qs));

        // Only actions and submenus are collected, as these are the entries the Down key is
        // expected to stop at.
        QStringList labels;
        for (const design::DesignMenuEntry &entry : menu->entries())
            if (entry.kind == design::DesignMenuEntry::Kind::Action ||
                entry.kind == design::DesignMenuEntry::Kind::Submenu)
                labels << entry.label;
        QVERIFY(labels.size() > 12);
        // The last entry must start out of view, which shows that the key presses, not the initial
        // layout, bring it in.
        QVERIFY(!shownInMenu(menu, menu->entryWidget(labels.last())));
        // The first press must land on the first label and each further press on the next one, so
        // no entry is selected beforehand and none is skipped. After every step the selected entry
        // has to be fully visible, not just the last one.
        for (const QString &label : labels) {
            QTest::keyClick(menu, Qt::Key_Down);
            QCOMPARE(menu->keyboardEntry(), label);
            QVERIFY2(shownInMenu(menu, menu->entryWidget(label)), qPrintable(label));
        }
        // The loop leaves the last entry selected, so this second picture shows the menu scrolled
        // to its end.
        kit::settle(shot.window.get());
        QVERIFY(
            shot.window->grab().toImage().save(kit::screenshotFolder() + u"/invoice-card-menu-1280x600-end.png"_qs));
        menu->closeMenu();
    }

private:
    // Whether all of `entry` lies in the part of the menu on screen, inside the window.
    static bool shownInMenu(design::DesignMenuPanel *menu, QWidget *entry)
    {
        QWidget *viewport = menu->scrollArea()->viewport();
        // mapTo gives the entry's position in the viewport's coordinates, with the current scroll
        // offset included. The viewport has to be an ancestor of the entry for this to work.
        const QRect inViewport(entry->mapTo(viewport, QPoint(0, 0)), entry->size());
        const QRect inWindow(entry->mapTo(menu->window(), QPoint(0, 0)), entry->size());
        // QRect::contains demands the whole rectangle, so an entry cut off at an edge does not
        // count. Both tests are needed: an entry may lie within the viewport while the panel
        // reaches past the window.
        return viewport->rect().contains(inViewport) && menu->window()->rect().contains(inWindow);
    }
};

KORVIK_TEST_MAIN(InvoiceListScreenshotTest)
#include "invoice_list_screenshot_test.moc"
