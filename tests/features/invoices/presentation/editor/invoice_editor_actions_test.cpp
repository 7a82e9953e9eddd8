// The editor's overflow menu and the conversion of a pro-forma, on a temporary workspace:
// what the menu offers, what the actions run from it leave in the database and in the page,
// and the conversion from the card's "Pretvori u fakturu", the primary button and "Otvori
// nastalu fakturu".

#include "editor_fixture.h"
#include "test_main.h"

#include "app/design/design_menu_panel.h"
#include "app/shell/design_destinations.h"
#include "core/database/sql_value.h"
#include "core/documents/pdf_theme.h"
#include "features/invoices/presentation/invoice_pages.h"

#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QToolButton>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::design::DesignMenuEntry;
using korvik::design::DesignMenuPanel;
using korvik::testsupport::ScreenHost;
using korvik::testsupport::waitForTask;

namespace {

// The page beneath the editor. It makes up depth 1 of the stack, so one open editor means depth 2.
QWidget *rootPage()
{
    return new QLabel(QStringLiteral("Fakture"));
}

korvik::DateTime now()
{
    return korvik::platform::SystemClock().now();
}

// An issuable document of one item at 1.000,00 for the fixture's client and account.
InvoiceContent content(qint64 clientId)
{
    // Quantities are in thousandths and prices in minor units: 1000 is one hour and 100000 is
    // 1.000,00, so the total is 1.000,00. The payment test relies on that sum, so changing it here
    // changes what that test must expect.
    InvoiceContent c;
    c.clientId = clientId;
    c.issueDate = now();
    c.supplyDate = now();
    c.issuePlace = QStringLiteral("Beograd");
    c.paymentTerms = QStringLiteral("15 dana");
    // The number of the account the fixture stored, not free text.
    c.paymentAccount = accountNumber;
    InvoiceItemDraft item;
    item.description = QStringLiteral("Izrada sajta");
    item.unit = QStringLiteral("sat");
    item.quantityMilli = 1000;
    item.unitPriceMinor = 100000;
    item.turnoverKind = InvoiceTurnoverKind::service;
    c.items = {item};
    return c;
}

// A stored document of the kind: a draft, or an issued one when `issue` is set.
qint64 storeDocument(EditorFixture &fixture, InvoiceDocumentKind kind, bool issue)
{
    // Goes through the service and not through the editor, so a test starts from a document the
    // page has not touched. Both branches write the same content over the draft made first; only
    // issuing differs.
    const auto service = fixture.workspace.container().read(korvik::app::invoiceServiceProvider);
    const qint64 id = waitForTask(service->createDraft(fixture.clientId, kind, InvoiceMarket::domestic, now()));
    if (issue)
        waitForTask(service->sendInvoice(true, content(fixture.clientId), id, now()));
    else
        waitForTask(service->saveDraft(true, content(fixture.clientId), id, now()));
    return id;
}

// The page can be there before its document has loaded, so this waits for the form and the
// overflow button as well, up to 30 seconds. Null when they do not appear in time.
InvoiceEditorPage *waitForForm(ScreenHost &host)
{
    if (!QTest::qWaitFor(
            [&host] {
                InvoiceEditorPage *page = editorOf(host);
                return page && page->form() && page->findChild<QToolButton *>(names::overflow);
            },
            30000))
        return nullptr;
    return editorOf(host);
}

// The editor for `inputs` on the host's stack, over the workspace's backend.
InvoiceEditorPage *openEditor(ScreenHost &host, InvoiceEditorInputs inputs)
{
    // The inputs are copied into the factory, so it does not depend on this call's parameter.
    host.navigator()->pushRoute(korvik::app::navigation::RouteSpec::page(
        [inputs] { return new InvoiceEditorPage(inputs, std::nullopt, InvoiceEditorDialogs::standard()); }));
    return waitForForm(host);
}

// With an initial action the page starts that action by itself once it is open; without one it
// just shows the document.
InvoiceEditorInputs stored(qint64 id, std::optional<InvoiceAction> initialAction = std::nullopt)
{
    InvoiceEditorInputs inputs;
    inputs.invoiceId = id;
    inputs.initialAction = initialAction;
    return inputs;
}

// The editor page at the top of the stack.
InvoiceEditorPage *topEditor(const ScreenHost &host)
{
    return host.topAs<InvoiceEditorPage>();
}

// Waits up to 30 seconds for the button to be enabled, clicks it and returns the open menu, or
// null if any step fails.
DesignMenuPanel *openOverflow(const ScreenHost &host)
{
    auto *button = editorWidget<QToolButton>(host, names::overflow);
    if (!button)
        return nullptr;
    if (!QTest::qWaitFor([button] { return button->isEnabled(); }, 30000))
        return nullptr;
    button->click();
    // There is no wait after the click, so the menu has to open within the click itself. The
    // window may also hold panels that are closed, hence the check for an open one.
    for (DesignMenuPanel *menu : host.window()->findChildren<DesignMenuPanel *>()) {
        if (menu->isOpen())
            return menu;
    }
    return nullptr;
}

QStringList menuLabels(const DesignMenuPanel *menu)
{
    QStringList labels;
    // A divider becomes a dash in the list, so comparing the labels also checks how the entries
    // are grouped.
    for (const DesignMenuEntry &entry : menu->entries())
        labels.append(entry.kind == DesignMenuEntry::Kind::Divider ? QStringLiteral("—") : entry.label);
    return labels;
}

// Opens the menu and taps the entry with this label. A missing entry fails the test here, but the
// caller still goes on to its next line.
void choose(const ScreenHost &host, const QString &label)
{
    DesignMenuPanel *menu = openOverflow(host);
    QVERIFY2(menu, "the overflow menu did not open");
    QWidget *entry = menu->entryWidget(label);
    QVERIFY2(entry, qPrintable(label));
    korvik::testsupport::tap(entry);
}

void press(const ScreenHost &host, const QString &name)
{
    auto *button = editorWidget<QPushButton>(host, name);
    QVERIFY2(button, qPrintable(name));
    // The button may exist while hidden or disabled, for instance during loading, so both are
    // waited for before the click.
    QTRY_VERIFY(button->isVisible() && button->isEnabled());
    button->click();
}

} // namespace

// The tests store a document through the service, open it on a host, act through the widgets and
// then compare the page's state with the tables. Each host is local to its test, so it is gone
// before cleanup() drops the workspace it reads from. Most checks after an action use the QTRY
// macros, because the page finishes its work through the event loop.
class InvoiceEditorActionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { korvik::documents::setPdfDataDirectory(qEnvironmentVariable("KORVIK_DATA_DIR")); }
    // A new workspace for every test and for every data row, so the counts below can be exact
    // numbers and need no comparison with an earlier state.
    void init() { m_fixture = std::make_unique<EditorFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void aNewDocumentPreviewsTheFormWithItsClient()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        // Inputs without an invoice id open a new document.
        InvoiceEditorInputs inputs;
        InvoiceEditorPage *page = openEditor(host, inputs);
        QVERIFY(page);
        chooseClient(host, m_fixture->clientId);
        typeDescription(host, 1, QStringLiteral("Izrada sajta"));
        typePrice(host, 1, QStringLiteral("1500,50"));
        // The preview is made from the form, so the chosen client must have reached the state
        // first.
        QTRY_VERIFY(page->state()->fields().clientId == m_fixture->clientId);

        DesignMenuPanel *menu = openOverflow(host);
        QVERIFY(menu);
        // The whole list is compared: a document not yet stored offers the preview and nothing
        // else.
        QCOMPARE(menuLabels(menu), QStringList{QStringLiteral("Pregled PDF-a")});
        korvik::testsupport::tap(menu->entryWidget(QStringLiteral("Pregled PDF-a")));

        QPdfView *view = nullptr;
        QTRY_VERIFY((view = host.find<QPdfView>(QStringLiteral("invoicePdfPreview"))) != nullptr);
        // The text can be read only when the PDF has loaded. Page 0 is the first one.
        QTRY_COMPARE(view->document()->status(), QPdfDocument::Status::Ready);
        const QString text = view->document()->getAllText(0).text();
        QVERIFY2(text.contains(QStringLiteral("Klijent d.o.o.")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Izrada sajta")), qPrintable(text));
        // A preview stores nothing and leaves the form as it was.
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 0);
        host.navigator()->pop();
        // The same page object comes back, not a newly built one, which is why the typed price
        // below is still there.
        QTRY_VERIFY(topEditor(host) == page);
        QCOMPARE(page->state()->items().first()->price(), QStringLiteral("1500,50"));
    }

    void aStoredDocumentOffersItsActionsWithoutTheEditorsOwn_data()
    {
        // The kind travels as an int and is turned back into the enum value in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("issue");
        QTest::addColumn<QStringList>("labels");
        // Must be the same dash that menuLabels() writes for a divider.
        const QString divider = QStringLiteral("—");
        QTest::newRow("draft invoice") << int(InvoiceDocumentKind::invoice) << false
                                       << QStringList{QStringLiteral("Pregled PDF-a"), QStringLiteral("Podeli"),
                                                      divider, QStringLiteral("Obriši")};
        // Payments, repeating, download, printing, email and cancelling the invoice are offered
        // only once it is issued; the draft row above has none of them.
        QTest::newRow("sent invoice") << int(InvoiceDocumentKind::invoice) << true
                                      << QStringList{QStringLiteral("Uplate"),
                                                     QStringLiteral("Dodaj uplatu"),
                                                     QStringLiteral("Označi plaćenom"),
                                                     QStringLiteral("Ponovi"),
                                                     divider,
                                                     QStringLiteral("Pregled PDF-a"),
                                                     QStringLiteral("Preuzmi PDF"),
                                                     QStringLiteral("Štampaj"),
                                                     QStringLiteral("Pošalji emailom"),
                                                     QStringLiteral("Podeli"),
                                                     divider,
                                                     QStringLiteral("Storniraj fakturu"),
                                                     QStringLiteral("Obriši")};
        // Compared with a draft invoice, a draft pro-forma gains its own cancelling entry, placed
        // before the delete entry.
        QTest::newRow("draft pro-forma") << int(InvoiceDocumentKind::proforma) << false
                                         << QStringList{QStringLiteral("Pregled PDF-a"), QStringLiteral("Podeli"),
                                                        divider, QStringLiteral("Otkaži predračun"),
                                                        QStringLiteral("Obriši")};
    }
    void aStoredDocumentOffersItsActionsWithoutTheEditorsOwn()
    {
        QFETCH(int, kind);
        QFETCH(bool, issue);
        QFETCH(QStringList, labels);
        const qint64 id = storeDocument(*m_fixture, InvoiceDocumentKind::Value(kind), issue);
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        QVERIFY(openEditor(host, stored(id)));
        DesignMenuPanel *menu = openOverflow(host);
        QVERIFY(menu);
        const QStringList shown = menuLabels(menu);
        QCOMPARE(shown, labels);
        // These steps belong to the editor itself, the conversion for example to its primary
        // button. The exact comparison above already excludes them for the present rows; this
        // check keeps the rule if an expected list is edited.
        for (const QString &own : {QStringLiteral("Pregledaj"), QStringLiteral("Izmeni"),
                                   QStringLiteral("Dopuni podatke"), QStringLiteral("Pretvori u fakturu")})
            QVERIFY2(!shown.contains(own), qPrintable(own));
    }

    void withUnsavedChangesTheDownloadIsRefused()
    {
        // Issued, because a draft's menu has no download entry.
        const qint64 id = storeDocument(*m_fixture, InvoiceDocumentKind::invoice, true);
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *page = openEditor(host, stored(id));
        QVERIFY(page);
        // The stored price is 1.000,00, so typing 2000 leaves the form with an unsaved change.
        typePrice(host, 1, QStringLiteral("2000"));
        QTRY_VERIFY(page->state()->hasUnsavedChanges());
        choose(host, QStringLiteral("Preuzmi PDF"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Prvo sačuvajte izmene fakture."));
        // A refusal must also end the action. If the flag stayed set or the button stayed
        // disabled, the user could not reach the menu again after saving.
        QTRY_VERIFY(!page->state()->fields().actionRunning);
        QVERIFY(topEditor(host) == page);
        QTRY_VERIFY(editorWidget<QToolButton>(host, names::overflow)->isEnabled());
    }

    void aPaymentReloadsTheDocumentAndKeepsWhatWasTyped()
    {
        const qint64 id = storeDocument(*m_fixture, InvoiceDocumentKind::invoice, true);
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *page = openEditor(host, stored(id));
        QVERIFY(page);
        // Typed before the payment, so that the reload has something it could overwrite.
        typePrice(host, 1, QStringLiteral("2000"));
        QTRY_COMPARE(page->state()->items().first()->price(), QStringLiteral("2000"));
        // Starts without payments, so the one found later comes from this action.
        QVERIFY(page->state()->fields().details->payments.isEmpty());

        choose(host, QStringLiteral("Označi plaćenom"));
        QTRY_VERIFY(host.window()->findChild<QWidget *>(QStringLiteral("paidMarkDialog")));
        answer(host, QStringLiteral("paidMarkDialog-confirm"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Uplata je evidentirana; faktura je zaključana."));

        // The stored document is read again: paid, with its payment, and the page follows it.
        QTRY_COMPARE(page->state()->fields().details->invoice.status, QStringLiteral("paid"));
        // The payments belong to the same details as the status awaited above, so no further wait
        // is needed.
        QCOMPARE(page->state()->fields().details->payments.size(), 1);
        QTRY_VERIFY(!page->state()->fields().actionRunning);
        // isVisibleTo asks whether the widget would show if the page does, so the result does not
        // depend on the page itself being visible at that moment.
        QTRY_VERIFY(editorWidget(host, names::lockedNotice)->isVisibleTo(page));
        // The settlement card follows the reloaded details: the whole total paid.
        auto *settlement = host.window()->findChild<QWidget *>(QStringLiteral("invoiceSettlementSummary"));
        QVERIFY(settlement);
        QTRY_VERIFY(settlement->isVisibleTo(page));
        auto *paid = settlement->findChild<QLabel *>(QStringLiteral("invoiceSettlementAmount-2"));
        QVERIFY(paid);
        // 1.000,00 is the total of the stored document. The 2000 typed into the form must not
        // enter the payment.
        QTRY_VERIFY2(paid->text().contains(QStringLiteral("1.000,00")), qPrintable(paid->text()));
        // What the user typed stays.
        QCOMPARE(page->state()->items().first()->price(), QStringLiteral("2000"));
        // The join gives one row per payment, so a single row also shows that the payment was
        // stored only once. Its 100000 minor units are the whole 1.000,00.
        const auto rows = m_fixture->rows(
            QStringLiteral("SELECT i.status, p.amount_minor FROM invoices i JOIN payments p ON p.invoice_id = i.id "
                           "WHERE i.id = ?"),
            {korvik::database::sqlInteger(id)});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().requireText(QStringLiteral("status")), QStringLiteral("paid"));
        QCOMPARE(rows.first().requireInteger(QStringLiteral("amount_minor")), 100000);
    }

    void deletingTheDocumentClosesTheEditor()
    {
        // A draft, since the question answered below is the one for deleting drafts.
        const qint64 id = storeDocument(*m_fixture, InvoiceDocumentKind::invoice, false);
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        QVERIFY(openEditor(host, stored(id)));
        QCOMPARE(host.depth(), 2);
        choose(host, QStringLiteral("Obriši"));
        answer(host, QStringLiteral("deleteDraftDialog-confirm"));
        QTRY_COMPARE(host.depth(), 1);
        // editorOf searches the whole window, so this also waits until the closed page has left
        // the widget tree, not just the stack.
        QTRY_VERIFY(!editorOf(host));
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 0);
        // The items must go with their document and leave no rows behind.
        QCOMPARE(m_fixture->count(QStringLiteral("invoice_items")), 0);
    }

    void repeatingReplacesTheEditorByTheNewDraft()
    {
        // The original is issued, so the query for drafts below can match only the copy.
        const qint64 id = storeDocument(*m_fixture, InvoiceDocumentKind::invoice, true);
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        QVERIFY(openEditor(host, stored(id)));
        choose(host, QStringLiteral("Ponovi"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Faktura je uspešno ponovljena."));
        const auto drafts = m_fixture->rows(QStringLiteral("SELECT id FROM invoices WHERE status = 'draft'"));
        QCOMPARE(drafts.size(), 1);
        const qint64 copy = drafts.first().requireInteger(QStringLiteral("id"));
        // The notice may show before the new editor is on top, so the id is awaited too.
        QTRY_VERIFY(topEditor(host) && topEditor(host)->state()->inputs().invoiceId == copy);
        // Replaced, not pushed over the first editor.
        QCOMPARE(host.depth(), 2);
        // The id is known from the inputs before the document has been read. The details compared
        // next exist only after loading, so the form is awaited first.
        QVERIFY(waitForForm(host));
        QCOMPARE(topEditor(host)->state()->fields().details->invoice.id, copy);
    }

    void theCardsConversionAsksAndReplacesTheEditor_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }
    void theCardsConversionAsksAndReplacesTheEditor()
    {
        QFETCH(bool, confirm);
        const qint64 proforma = storeDocument(*m_fixture, InvoiceDocumentKind::proforma, false);
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        // The card's "Pretvori u fakturu" through the pages the shell hands down.
        InvoiceEditorRequest request;
        request.invoiceId = proforma;
        // The page asks by itself once it is open; the test presses nothing before the question
        // appears.
        request.convertOnOpen = true;
        const InvoicePages pages = korvik::app::shell::invoicePages();
        host.navigator()->pushRoute(
            korvik::app::navigation::RouteSpec::page([pages, request] { return pages.makeEditor(request); }));
        QTRY_VERIFY(windowTexts(host.window()).contains(QStringLiteral("Napraviti fakturu iz predračuna?")));
        QVERIFY(windowTexts(host.window())
                    .contains(QStringLiteral("Nastaje nova faktura povezana sa predračunom. Predračun i njegova "
                                             "rezervacija ostaju nepromenjeni dok novu fakturu ne izdate.")));
        answer(host, confirm ? QStringLiteral("invoiceEditorQuestion-confirm")
                             : QStringLiteral("invoiceEditorQuestion-cancel"));

        // Declining must leave everything as it was: the one row is the pro-forma, its editor is
        // still on top, and the page is no longer marked as saving.
        if (!confirm) {
            QTRY_VERIFY(!windowTexts(host.window()).contains(QStringLiteral("Napraviti fakturu iz predračuna?")));
            QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 1);
            QCOMPARE(topEditor(host)->state()->inputs().invoiceId, std::optional<qint64>(proforma));
            QVERIFY(!topEditor(host)->state()->fields().saving);
            return;
        }
        // Waits for another document to be on top. A page without an id would pass this too, so
        // the exact id is compared below.
        QTRY_VERIFY(topEditor(host) && topEditor(host)->state()->inputs().invoiceId != proforma);
        // Pro-formas and invoices share the table, so the kind filters out the source document.
        const auto invoices = m_fixture->rows(
            QStringLiteral("SELECT id, status, source_proforma_id FROM invoices WHERE document_kind = 'invoice'"));
        QCOMPARE(invoices.size(), 1);
        const auto &row = invoices.first();
        QCOMPARE(row.requireInteger(QStringLiteral("source_proforma_id")), proforma);
        QCOMPARE(row.requireText(QStringLiteral("status")), QStringLiteral("draft"));
        QCOMPARE(topEditor(host)->state()->inputs().invoiceId,
                 std::optional<qint64>(row.requireInteger(QStringLiteral("id"))));
        // Still the root and one editor: the invoice took the place of the pro-forma's page.
        QCOMPARE(host.depth(), 2);
        InvoiceEditorPage *invoice = waitForForm(host);
        QVERIFY(invoice);
        // The plain enum value is wrapped so that both sides have the same type, as QCOMPARE
        // requires.
        QCOMPARE(invoice->state()->fields().documentKind, InvoiceDocumentKind(InvoiceDocumentKind::invoice));
        // The link to the pro-forma must reach the page as well as the table.
        QCOMPARE(invoice->state()->fields().sourceProformaId, std::optional<qint64>(proforma));
    }

    void aConvertedProformaOpensItsInvoiceWithoutAsking_data()
    {
        // Two ways to the same invoice: the page opened with the convert action, or the user
        // pressing the button.
        QTest::addColumn<bool>("initialAction");
        QTest::newRow("opened to convert") << true;
        QTest::newRow("Otvori nastalu fakturu") << false;
    }
    void aConvertedProformaOpensItsInvoiceWithoutAsking()
    {
        QFETCH(bool, initialAction);
        const qint64 proforma = storeDocument(*m_fixture, InvoiceDocumentKind::proforma, false);
        const auto service = m_fixture->workspace.container().read(korvik::app::invoiceServiceProvider);
        // Converted beforehand through the service, so the pro-forma already has its invoice when
        // the editor opens.
        const qint64 invoice = waitForTask(service->createInvoiceFromProforma(now(), proforma));
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *page =
            openEditor(host, stored(proforma, initialAction ? std::optional(InvoiceAction::convert) : std::nullopt));
        // When opened to convert, the page may be replaced as soon as it has loaded, so the
        // pointer is used further only in the other case.
        QVERIFY(page);
        if (!initialAction) {
            auto *open = editorWidget<QPushButton>(host, names::openCreatedInvoiceButton);
            QVERIFY(open);
            QTRY_VERIFY(open->isVisibleTo(page));
            QCOMPARE(open->text(), QStringLiteral("Otvori nastalu fakturu"));
            press(host, names::openCreatedInvoiceButton);
        }
        QTRY_VERIFY(topEditor(host) && topEditor(host)->state()->inputs().invoiceId == invoice);
        // Nothing is left to ask, because the invoice exists already; the question belongs to
        // making a new one.
        QVERIFY(!windowTexts(host.window()).contains(QStringLiteral("Napraviti fakturu iz predračuna?")));
        QCOMPARE(host.depth(), 2);
        // The pro-forma and its invoice. A second conversion would make it three.
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 2);
    }

    void unsavedChangesHoldTheConversionBack()
    {
        const qint64 proforma = storeDocument(*m_fixture, InvoiceDocumentKind::proforma, false);
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *page = openEditor(host, stored(proforma));
        QVERIFY(page);
        // On a stored draft pro-forma the primary button is the conversion, so pressing it below
        // starts that and not a save.
        QCOMPARE(editorWidget<QPushButton>(host, names::primaryButton)->text(), QStringLiteral("Pretvori u fakturu"));
        // The stored price is 1.000,00, so this is a real change and not the same value typed
        // again.
        typePrice(host, 1, QStringLiteral("2000"));
        QTRY_VERIFY(page->state()->hasUnsavedChanges());
        press(host, names::primaryButton);
        QTRY_COMPARE(host.notice(), QStringLiteral("Sačuvajte izmene predračuna pre kreiranja fakture."));
        // The refusal comes before the question, so the user is not asked to confirm something
        // that cannot go ahead yet.
        QVERIFY(!windowTexts(host.window()).contains(QStringLiteral("Napraviti fakturu iz predračuna?")));
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 1);
        QVERIFY(topEditor(host) == page);
        // The refused attempt must not leave the page marked as saving.
        QVERIFY(!page->state()->fields().saving);
    }

private:
    // Held by pointer so that init() can build a new workspace and cleanup() can drop it around
    // every test.
    std::unique_ptr<EditorFixture> m_fixture;
};

KORVIK_TEST_MAIN(InvoiceEditorActionsTest)
#include "invoice_editor_actions_test.moc"
