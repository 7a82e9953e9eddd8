/*
 * Drives the catalog list, its picker form and the edit form as a user would, by typing into and
 * clicking widgets looked up by name, then checks the top page, notices, shown ids and stored
 * items. Pages and the tests' own repository use the provider container of one workspace, rebuilt
 * for each test, so items saved directly show up on screen and form input can be read back. Saves,
 * list refreshes and page changes take effect later, so most results are polled with QTRY macros
 * before the next step relies on them. The last test needs no screen and checks how prices turn
 * into text and back.
 */
#include "account_workspace_fixture.h"
#include "screen_host.h"
#include "task_wait.h"
#include "test_main.h"

#include "app/design/design_label.h"
#include "app/design/lumeno_page_header.h"
#include "app/design/trevalo_segmented_control.h"
#include "app/providers/provider_container.h"
#include "core/formatters/currency_formatter.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/catalog/data/catalog_repository.h"
#include "features/catalog/presentation/catalog_edit_page.h"
#include "features/catalog/presentation/catalog_page.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace korvik::catalog;
using korvik::database::CatalogItem;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::ScreenHost;
using korvik::testsupport::tap;
using korvik::testsupport::typeInto;
using korvik::testsupport::waitForTask;

namespace {

// The price is in minor units, so 500 means 5,00. The currency has no default because the filter
// and picker tests depend on it.
CatalogItemDraft draft(const QString &name, const QString &currency, std::optional<qint64> price = std::nullopt)
{
    CatalogItemDraft result;
    result.name = name;
    result.currency = currency;
    result.unit = QStringLiteral("sat");
    result.priceMinor = price;
    return result;
}

} // namespace

class CatalogScreensTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_workspace = std::make_unique<AccountWorkspaceFixture>(); }
    // Each ScreenHost is a local of its test and is gone by now. It holds a pointer to the
    // workspace's container, so the workspace has to outlive it.
    void cleanup() { m_workspace.reset(); }

    void newItemThroughTheFormAppearsInTheCatalog()
    {
        ScreenHost host(&m_workspace->container(), [] { return new CatalogPage; });
        QTRY_VERIFY(host.find(QStringLiteral("catalogListMessage")));
        host.click(QStringLiteral("catalogNew"));
        // The form's fields can be looked up only once the form is the top page, so the test waits
        // here before touching them.
        QTRY_VERIFY(host.topAs<CatalogEditPage>());
        QVERIFY(host.find(QStringLiteral("page-title-Nova stavka")));
        QCOMPARE(host.find<korvik::design::LumenoPageHeader>(QStringLiteral("lumeno-page-header"))->icon(),
                 korvik::design::DesignIcon::BoxAdd);
        // A new item has nothing to delete yet, so the form leaves the button out.
        QVERIFY(!host.find(QStringLiteral("catalogDelete")));

        host.type(QStringLiteral("catalogName"), QStringLiteral("  Izrada   sajta "));
        auto *kind = host.find<korvik::design::TrevaloSegmentedControl>(QStringLiteral("catalogKind"));
        QTest::mouseClick(kind->segmentButton(QStringLiteral("Proizvod")), Qt::LeftButton);
        // The unit box is editable: text typed into its line edit is accepted without choosing a
        // list entry.
        typeInto(host.find<QComboBox>(QStringLiteral("catalogUnit"))->lineEdit(), QStringLiteral("projekat"));
        // The dot groups thousands and the comma starts the decimals, so this is 1500 whole units
        // and 50 hundredths, stored as 150050.
        host.type(QStringLiteral("catalogPrice"), QStringLiteral("1.500,50"));
        host.find<QComboBox>(QStringLiteral("catalogCurrency"))->setCurrentText(QStringLiteral("EUR"));
        host.find<QPlainTextEdit>(QStringLiteral("catalogDescription"))->setPlainText(QStringLiteral(" Tri strane "));
        host.click(QStringLiteral("catalogSave"));
        QTRY_VERIFY(host.topAs<CatalogPage>());
        QTRY_COMPARE(host.notice(), QStringLiteral("Stavka je sačuvana."));

        auto *page = host.topAs<CatalogPage>();
        QTRY_COMPARE(page->shownItemIds().size(), 1);
        const CatalogItem stored = *waitForTask(repository()->findById(page->shownItemIds().first()));
        // The outer spaces are dropped but the three inner ones stay. Runs of spaces are folded
        // only when names are compared for duplicates, not in the stored text.
        QCOMPARE(stored.name, QStringLiteral("Izrada   sajta"));
        QCOMPARE(stored.kind, QStringLiteral("product"));
        QCOMPARE(stored.unit, std::optional<QString>(QStringLiteral("projekat")));
        QCOMPARE(stored.priceMinor, std::optional<qint64>(150050));
        QCOMPARE(stored.currency, QStringLiteral("EUR"));
        QCOMPARE(stored.description, std::optional<QString>(QStringLiteral("Tri strane")));
        QStringList texts;
        for (auto *label : host.find(QStringLiteral("catalog-row-") + QString::number(stored.id))
                               ->findChildren<korvik::design::DesignLabel *>())
            texts.append(label->text());
        // These are the texts of all labels under the row, so adding, removing or reordering a
        // label there changes this list. The formatted price has a no-break space before the
        // currency, which an ordinary space would not match.
        QCOMPARE(texts, (QStringList{"Izrada   sajta", "Tri strane", "Proizvod", "projekat", "1.500,50\u00A0EUR"}));
    }

    void theFormRefusesADuplicateAndABadPrice()
    {
        // The typed name is a duplicate from the start, yet the first two notices are about the
        // price alone. The form checks its own fields first, and the duplicate is reported only
        // after the price is valid.
        waitForTask(repository()->save(draft(QStringLiteral("čišćenje"), QStringLiteral("RSD"))));
        ScreenHost host(&m_workspace->container(), [] { return new CatalogEditPage; });
        host.type(QStringLiteral("catalogName"), QStringLiteral("ČIŠĆENJE"));
        // Read as 12 and three decimals, one more than allowed, and not as twelve thousand,
        // because the comma is the decimal sign.
        host.type(QStringLiteral("catalogPrice"), QStringLiteral("12,345"));
        host.click(QStringLiteral("catalogSave"));
        QTRY_COMPARE(host.notice(),
                     QStringLiteral("Ispravite sledeće podatke:\nCena: Unesite cenu kao broj sa najviše dve decimale"));
        host.closeNotice();
        // Waiting for the notice to disappear makes sure the next comparison sees a new one and
        // not the one just closed.
        QTRY_COMPARE(host.notice(), QString());
        host.type(QStringLiteral("catalogPrice"), QStringLiteral("-5"));
        host.click(QStringLiteral("catalogSave"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Ispravite sledeće podatke:\nCena: Cena ne može biti negativna"));
        host.closeNotice();
        QTRY_COMPARE(host.notice(), QString());
        // The price is optional, so an empty field passes the form's checks and the save gets as
        // far as the duplicate check.
        host.type(QStringLiteral("catalogPrice"), QString());
        host.click(QStringLiteral("catalogSave"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Stavka sa ovim nazivom i valutom već postoji u katalogu."));
        // A refused save must not close the form.
        QVERIFY(host.topAs<CatalogEditPage>());
    }

    void currencyFilterAndSearch()
    {
        waitForTask(repository()->save(draft(QStringLiteral("Obuka"), QStringLiteral("EUR"))));
        waitForTask(repository()->save(draft(QStringLiteral("Analiza"), QStringLiteral("RSD"))));
        waitForTask(repository()->save(draft(QStringLiteral("Dizajn"), QStringLiteral("EUR"))));
        ScreenHost host(&m_workspace->container(), [] { return new CatalogPage; });
        auto *page = host.topAs<CatalogPage>();
        QTRY_COMPARE(page->shownItemIds().size(), 3);
        auto *filter = host.find<korvik::design::TrevaloSegmentedControl>(QStringLiteral("catalogCurrencyFilter"));
        QTest::mouseClick(filter->segmentButton(QStringLiteral("EUR")), Qt::LeftButton);
        // Obuka and Dizajn are the EUR items. The search below narrows this filtered list further,
        // so both conditions apply together.
        QTRY_COMPARE(page->shownItemIds().size(), 2);
        host.type(QStringLiteral("catalogSearch"), QStringLiteral("diz"));
        QTRY_COMPARE(page->shownItemIds().size(), 1);
        QTest::mouseClick(filter->segmentButton(QStringLiteral("Sve valute")), Qt::LeftButton);
        // The search matches inside a name and ignores case. Typing here has to replace the
        // earlier "diz", since "diziz" would match nothing.
        host.type(QStringLiteral("catalogSearch"), QStringLiteral("iz"));
        QTRY_COMPARE(page->shownItemIds().size(), 2); // Analiza, Dizajn
    }

    void pickerReturnsTheTappedOrTheCreatedItem()
    {
        waitForTask(repository()->save(draft(QStringLiteral("Obuka"), QStringLiteral("EUR"), 10000)));
        const qint64 rsd = waitForTask(repository()->save(draft(QStringLiteral("Analiza"), QStringLiteral("RSD"))));
        // A plain widget serves as the bottom page, so a depth of 1 later proves that everything
        // pushed on top of it has closed.
        ScreenHost host(&m_workspace->container(), [] { return new QWidget; });

        // A tapped item comes back.
        auto pick = [] { return new CatalogPage(QStringLiteral("EUR")); };
        // The push returns a task that finishes with the page's result once the page closes. It is
        // kept here and waited for after the tap.
        auto picked = host.navigator()->push(korvik::app::navigation::RouteSpec::page(pick));
        QTRY_VERIFY(host.topAs<CatalogPage>());
        QVERIFY(host.topAs<CatalogPage>()->isPicker());
        // The currency is fixed by the caller, so a picker offers no filter, and the RSD item must
        // not be listed.
        QVERIFY(!host.find(QStringLiteral("catalogCurrencyFilter")));
        QTRY_COMPARE(host.topAs<CatalogPage>()->shownItemIds().size(), 1);
        QVERIFY(!host.find(QStringLiteral("catalog-row-") + QString::number(rsd)));
        tap(host.find(QStringLiteral("catalog-row-") + QString::number(host.topAs<CatalogPage>()->shownItemIds()[0])));
        const QVariant first = waitForTask(std::move(picked));
        QCOMPARE(first.value<CatalogItem>().name, QStringLiteral("Obuka"));
        QCOMPARE(first.value<CatalogItem>().priceMinor, std::optional<qint64>(10000));

        // A new item is made in the picker's currency and comes back at once.
        auto created = host.navigator()->push(korvik::app::navigation::RouteSpec::page(pick));
        QTRY_VERIFY(host.topAs<CatalogPage>());
        host.click(QStringLiteral("catalogNew"));
        QTRY_VERIFY(host.topAs<CatalogEditPage>());
        auto *currency = host.find<QComboBox>(QStringLiteral("catalogCurrency"));
        QCOMPARE(currency->currentText(), QStringLiteral("EUR"));
        // The currency is locked, so the new item cannot end up outside the currency the picker
        // was opened for.
        QVERIFY(!currency->isEnabled());
        // The name is the only field filled in. The repository refuses a blank unit, so the form
        // has to start with a usable one.
        host.type(QStringLiteral("catalogName"), QStringLiteral("Prevod"));
        host.click(QStringLiteral("catalogSave"));
        // The task belongs to the picker, not to the edit form. Saving therefore closes both pages
        // and hands the new item through the picker to its caller.
        const QVariant second = waitForTask(std::move(created));
        QCOMPARE(second.value<CatalogItem>().name, QStringLiteral("Prevod"));
        QCOMPARE(second.value<CatalogItem>().currency, QStringLiteral("EUR"));
        QCOMPARE(host.depth(), 1);

        // Going back gives nothing.
        auto left = host.navigator()->push(korvik::app::navigation::RouteSpec::page(pick));
        QTRY_VERIFY(host.topAs<CatalogPage>());
        host.navigator()->maybePop();
        // An invalid QVariant is how the caller tells a cancelled pick from a chosen item.
        QVERIFY(!waitForTask(std::move(left)).isValid());
    }

    void editAndDeleteAnItem()
    {
        const qint64 id = waitForTask(repository()->save(draft(QStringLiteral("Obuka"), QStringLiteral("RSD"), 500)));
        ScreenHost host(&m_workspace->container(), [] { return new CatalogPage; });
        QTRY_COMPARE(host.topAs<CatalogPage>()->shownItemIds().size(), 1);
        // Outside picker mode a tap on a row opens the item for editing instead of returning it.
        tap(host.find(QStringLiteral("catalog-row-") + QString::number(id)));
        QTRY_VERIFY(host.topAs<CatalogEditPage>());
        QCOMPARE(host.find<QLineEdit>(QStringLiteral("catalogPrice"))->text(), QStringLiteral("5,00"));
        host.type(QStringLiteral("catalogName"), QStringLiteral("Obuka zaposlenih"));
        host.click(QStringLiteral("catalogSave"));
        QTRY_VERIFY(host.topAs<CatalogPage>());
        // Reading by the original id shows that the form updated the item and did not insert
        // another. The expression runs again on each try, so every attempt queries the repository
        // anew.
        QTRY_COMPARE(waitForTask(repository()->findById(id))->name, QStringLiteral("Obuka zaposlenih"));

        tap(host.find(QStringLiteral("catalog-row-") + QString::number(id)));
        QTRY_VERIFY(host.topAs<CatalogEditPage>());
        host.click(QStringLiteral("catalogDelete"));
        // Deleting asks for confirmation first. The dialog is searched for from the window, and
        // the accept button is clicked only once it exists.
        QTRY_VERIFY(host.window()->findChild<QWidget *>(QStringLiteral("confirmDialog")));
        QTest::mouseClick(host.window()->findChild<QPushButton *>(QStringLiteral("confirmDialogAccept")),
                          Qt::LeftButton);
        QTRY_VERIFY(host.topAs<CatalogPage>());
        QTRY_VERIFY(host.topAs<CatalogPage>()->shownItemIds().isEmpty());
        // The empty list alone would not prove the deletion, so the repository must find no item
        // under this id either.
        QVERIFY(!waitForTask(repository()->findById(id)));
    }

    void priceText_data()
    {
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0,00";
        // Amounts under one whole unit need a leading zero and two padded decimals: 5 becomes
        // "0,05", not "0,5".
        QTest::newRow("cents") << qint64(5) << "0,05";
        // The text for the edit field has no thousands separators, unlike the price in a catalog
        // row, which reads "1.500,50".
        QTest::newRow("thousands without separators") << qint64(123456789) << "1234567,89";
        // A double has 53 bits of precision and cannot hold this value exactly, so both directions
        // have to work in whole numbers.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "92233720368547758,07";
    }
    void priceText()
    {
        QFETCH(qint64, minor);
        QFETCH(QString, text);
        QCOMPARE(CatalogEditPage::priceText(minor), text);
        // The text must parse back to the same amount, or opening an item and saving it unchanged
        // would alter its price.
        QCOMPARE(korvik::formatters::parseDecimalToMinor(text, 2), std::optional<qint64>(minor));
    }

private:
    std::shared_ptr<CatalogRepository> repository() { return m_workspace->container().read(catalogRepositoryProvider); }
    std::unique_ptr<AccountWorkspaceFixture> m_workspace;
};

// The tests build widgets, and Qt needs a QApplication to exist before the first one is created.
KORVIK_TEST_MAIN(CatalogScreensTest)
#include "catalog_screens_test.moc"
