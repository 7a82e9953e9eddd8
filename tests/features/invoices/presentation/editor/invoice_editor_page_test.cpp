/*
 * Drives the editor page in a real window and reads the workspace database to see what was
 * written. Tests open the page on the host's stack, fill it through its widgets or its state, and
 * then save or issue, or watch what a refresh does. Typed text reaches the state, and state
 * changes reach the widgets, through the event loop, so the tests wait for a value to arrive
 * before they build on it. The backend is a set of replaceable functions, which lets a test count
 * the limit checks or make the issue fail halfway.
 */
#include "editor_fixture.h"
#include "test_main.h"

#include "app/shell/design_destinations.h"
#include "core/database/rows/invoice.h"
#include "core/formatters/currency_formatter.h"

#include "core/forms/ui/form_field.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/catalog/data/catalog_repository.h"
#include "features/invoices/presentation/editor/invoice_item_editor.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::testsupport::ScreenHost;

namespace {

// The page underneath the editor. When an issue succeeds the editor leaves the stack, and a depth
// of 1 means that only this page is left.
QWidget *rootPage()
{
    return new QLabel(QStringLiteral("Fakture"));
}

// Opens an action of the shell's quick-create menu on the host's stack.
void openAction(ScreenHost &host, korvik::app::shell::DesignAction action)
{
    // The route takes a function that makes the page, so action is captured by value and stays
    // valid whenever the page is built.
    host.navigator()->pushRoute(korvik::app::navigation::RouteSpec::page(
        [action] { return korvik::app::shell::makeDesignActionPage(action); }));
    QTRY_VERIFY(editorWidget(host, names::primaryButton));
}

// A client, a description and a price in the first row.
void fillMinimum(ScreenHost &host, qint64 clientId, const QString &price = QStringLiteral("1500,50"))
{
    chooseClient(host, clientId);
    typeDescription(host, 1, QStringLiteral("Izrada sajta"));
    typePrice(host, 1, price);
    // The price is typed last, and the helper returns only when the state holds it. A button
    // pressed earlier could act on a row without its price.
    QTRY_COMPARE(editorOf(host)->state()->items().first()->price(), price);
}

// The editor for `inputs` on the host's stack, with the workspace's backend but a limit
// evaluation that counts its runs.
InvoiceEditorPage *openEditor(ScreenHost &host, EditorFixture &fixture, InvoiceEditorInputs inputs,
                              int *evaluations = nullptr)
{
    // A copy that belongs to this call, so replacing one of its functions affects only the page
    // opened here.
    InvoiceEditorBackend backend = InvoiceEditorBackend::fromContainer(&fixture.workspace.container());
    if (evaluations) {
        // The original function is kept before the member is overwritten; calling
        // backend.evaluateLimits from the wrapper would lead back into the wrapper itself.
        auto inner = backend.evaluateLimits;
        // Counts the run and hands the arguments on unchanged, so the page gets the real result.
        // The counter is held by pointer and has to live as long as a limit check can still run.
        backend.evaluateLimits = [evaluations, inner](InvoiceContent content, std::optional<qint64> id) {
            ++*evaluations;
            return inner(std::move(content), id);
        };
    }
    host.navigator()->pushRoute(korvik::app::navigation::RouteSpec::page(
        [inputs, backend] { return new InvoiceEditorPage(inputs, backend, InvoiceEditorDialogs::standard()); }));
    // Waits up to 30 seconds for the form. The QTest check macros return without a value and can't
    // be used in a function that returns a pointer, so a timeout is reported as null.
    if (!QTest::qWaitFor([&host] { return editorWidget(host, names::primaryButton) != nullptr; }, 30000))
        return nullptr;
    return editorOf(host);
}

// Inputs for a new document: only the kind is set, and no stored invoice is named.
InvoiceEditorInputs kind(InvoiceDocumentKind documentKind)
{
    InvoiceEditorInputs inputs;
    inputs.documentKind = documentKind;
    return inputs;
}

// Waits until the button is enabled before clicking, because click() on a disabled button does
// nothing and the test would then fail at some later step.
void press(const ScreenHost &host, const QString &name)
{
    auto *button = editorWidget<QPushButton>(host, name);
    QVERIFY(button);
    QTRY_VERIFY(button->isEnabled());
    button->click();
}

} // namespace

class InvoiceEditorPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Called before every test and every data row, so the counts of invoices and catalog items
    // always start from a fresh workspace.
    void init() { m_fixture = std::make_unique<EditorFixture>(); }
    void cleanup() { m_fixture.reset(); }

    // The whole way of an invoice, from the quick-create action to the stored rows: the question
    // names the number, the issue uses that same number, and the editor closes. Values that were
    // never typed, such as the payment data and the note, must come from the defaults.
    void issuesANewInvoiceEndToEnd()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        openAction(host, korvik::app::shell::DesignAction::invoice);
        // Read before the issue uses the number up. The question and the stored display_number are
        // both compared with it.
        const QString number = m_fixture->nextNumber();
        fillMinimum(host, m_fixture->clientId);
        host.window()->findChild<QPushButton *>(names::primaryButton)->click();
        QTRY_VERIFY(
            windowTexts(host.window()).contains(QStringLiteral("Izdati fakturu ") + number + QStringLiteral("?")));
        QVERIFY(windowTexts(host.window()).contains(QStringLiteral("Izdati fakturu?")));
        answer(host, QStringLiteral("invoiceEditorQuestion-confirm"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Faktura je izdata."));
        // The editor has closed itself after the issue, leaving the root page.
        QTRY_COMPARE(host.depth(), 1);

        const auto invoices = m_fixture->rows(QStringLiteral(
            "SELECT status, invoice_number, invoice_year, display_number, payment_account, payment_iban, note, id "
            "FROM invoices"));
        QCOMPARE(invoices.size(), 1);
        const auto &row = invoices.first();
        QCOMPARE(row.requireText(QStringLiteral("status")), QStringLiteral("sent"));
        QVERIFY(row.requireInteger(QStringLiteral("invoice_number")) > 0);
        QVERIFY(row.requireInteger(QStringLiteral("invoice_year")) > 2000);
        QCOMPARE(row.requireText(QStringLiteral("display_number")), number);
        // Account, IBAN and note were not entered by the test; the new document took them from the
        // workspace and the issue stored them.
        QCOMPARE(row.requireText(QStringLiteral("payment_account")), accountNumber);
        QCOMPARE(row.requireText(QStringLiteral("payment_iban")), QStringLiteral("RS35160"));
        QCOMPARE(row.requireText(QStringLiteral("note")), defaultNote);
        const auto items = m_fixture->rows(QStringLiteral("SELECT unit_price_minor FROM invoice_items"));
        QCOMPARE(items.size(), 1);
        // The price was typed with a decimal comma: "1500,50" is stored as 150050 minor units.
        QCOMPARE(items.first().requireInteger(QStringLiteral("unit_price_minor")), 150050);
        QCOMPARE(m_fixture->count(QStringLiteral("kpo_entries")), 1);
    }

    // The test answers no question: the notice has to follow directly from pressing the button.
    // The counter shows that the turnover limits were not looked at either.
    void aProformaIsIssuedWithoutQuestionOrLimitCheck()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        int evaluations = 0;
        openEditor(host, *m_fixture, kind(InvoiceDocumentKind::proforma), &evaluations);
        QCOMPARE(editorWidget<QPushButton>(host, names::primaryButton)->text(), QStringLiteral("Izdaj predračun"));
        fillMinimum(host, m_fixture->clientId);
        press(host, names::primaryButton);
        QTRY_COMPARE(host.notice(), QStringLiteral("Predračun je izdat."));
        QTRY_COMPARE(host.depth(), 1);
        QCOMPARE(evaluations, 0);
        const auto rows = m_fixture->rows(QStringLiteral("SELECT status, document_kind FROM invoices"));
        QCOMPARE(rows.size(), 1);
        // Although the notice says that the pro-forma is issued, its row keeps the status "draft";
        // only document_kind tells it apart from an invoice draft.
        QCOMPARE(rows.first().requireText(QStringLiteral("status")), QStringLiteral("draft"));
        QCOMPARE(rows.first().requireText(QStringLiteral("document_kind")), QStringLiteral("proforma"));
    }

    // An advance does ask before it is issued, with a text of its own, but skips the limit check.
    // It ends as "paid", where an ordinary invoice ends as "sent".
    void anAdvanceAsksItsOwnQuestionAndRunsNoLimitCheck()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        int evaluations = 0;
        openEditor(host, *m_fixture, kind(InvoiceDocumentKind::advance), &evaluations);
        fillMinimum(host, m_fixture->clientId);
        press(host, names::primaryButton);
        QTRY_VERIFY(windowTexts(host.window()).contains(QStringLiteral("Izdati avansni račun?")));
        answer(host, QStringLiteral("invoiceEditorQuestion-confirm"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Avansni račun je izdat."));
        QCOMPARE(evaluations, 0);
        QCOMPARE(m_fixture->rows(QStringLiteral("SELECT status FROM invoices"))
                     .first()
                     .requireText(QStringLiteral("status")),
                 QStringLiteral("paid"));
    }

    // Saves a new document once as a draft and then issues it from the same page. The second
    // action must go on with the row that the first one made; otherwise the table would hold a
    // draft and an issued invoice.
    void aGuardSaveAndAButtonSaveWriteOneDocument()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *page = openEditor(host, *m_fixture, kind(InvoiceDocumentKind::invoice));
        fillMinimum(host, m_fixture->clientId);
        // What the leave guard's "Sačuvaj kao nacrt" runs: a draft save that keeps the page.
        QVERIFY(korvik::testsupport::waitForTask(page->save(false, false)));
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 1);
        // The draft save counts as a real save: the page has nothing left to warn about, although
        // it stays open.
        QVERIFY(!page->state()->hasUnsavedChanges());
        press(host, names::primaryButton);
        answer(host, QStringLiteral("invoiceEditorQuestion-confirm"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Faktura je izdata."));
        // Still one row, now issued, so the draft was updated and not copied.
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 1);
        QCOMPARE(m_fixture->rows(QStringLiteral("SELECT status FROM invoices"))
                     .first()
                     .requireText(QStringLiteral("status")),
                 QStringLiteral("sent"));
    }

    // Both rows are ticked for the catalog, but the second has the name of an item that is already
    // there. One refused row must undo everything: the invoice, and the catalog item of the first
    // row, which had no conflict.
    void aDuplicateCatalogRowRollsTheWholeSaveBack()
    {
        korvik::catalog::CatalogItemDraft existing;
        existing.name = QStringLiteral("Održavanje");
        existing.unit = QStringLiteral("kom");
        // The existing item must be stored before the editor saves, else there would be nothing to
        // clash with.
        korvik::testsupport::waitForTask(
            m_fixture->workspace.container().read(korvik::catalog::catalogRepositoryProvider)->save(existing));
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *page = openEditor(host, *m_fixture, kind(InvoiceDocumentKind::invoice));
        fillMinimum(host, m_fixture->clientId);
        press(host, names::addItemButton);
        QTRY_VERIFY(itemRow(host, 2));
        typeDescription(host, 2, QStringLiteral("Održavanje"));
        typePrice(host, 2, QStringLiteral("100"));
        inRow<QCheckBox>(host, 1, names::itemCatalog)->setChecked(true);
        inRow<QCheckBox>(host, 2, names::itemCatalog)->setChecked(true);
        // The tick of the second row has to reach the state, since the save works from the state
        // and would otherwise skip the row that causes the clash.
        QTRY_VERIFY(page->state()->items().at(1)->catalog());
        press(host, names::saveDraftButton);
        QTRY_COMPARE(host.notice(),
                     QStringLiteral("Stavka 2: Stavka sa ovim nazivom i valutom već postoji u katalogu."));
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 0);
        // Only the item stored beforehand. A count of 2 would mean that "Izrada sajta" from the
        // first row had been kept although the save failed.
        QCOMPARE(m_fixture->count(QStringLiteral("catalog_items")), 1);
        // The tick stays after a failed save, so another try still writes the row to the catalog.
        QVERIFY(page->state()->items().at(0)->catalog());
    }

    // The counterpart of the refused save: both rows go into the catalog together with the
    // invoice. The ticks are then cleared, so a second save of the same page does not try to add
    // the same names again.
    void aGoodSaveWritesTheTickedRowsAndClearsTheTicks()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *page = openEditor(host, *m_fixture, kind(InvoiceDocumentKind::invoice));
        fillMinimum(host, m_fixture->clientId);
        press(host, names::addItemButton);
        QTRY_VERIFY(itemRow(host, 2));
        typeDescription(host, 2, QStringLiteral("Hosting"));
        typePrice(host, 2, QStringLiteral("100"));
        inRow<QCheckBox>(host, 1, names::itemCatalog)->setChecked(true);
        inRow<QCheckBox>(host, 2, names::itemCatalog)->setChecked(true);
        QVERIFY(korvik::testsupport::waitForTask(page->save(false, false)));
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 1);
        QCOMPARE(m_fixture->count(QStringLiteral("catalog_items")), 2);
        QVERIFY(!page->state()->items().at(0)->catalog());
        QVERIFY(!page->state()->items().at(1)->catalog());
    }

    // The catalog rows are written before the invoice is sent, so an error in the sending comes
    // after them. They must disappear along with the invoice, which holds only if both belong to
    // one transaction.
    void aFailureInsideTheIssueLeavesNoCatalogRow()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorBackend backend = InvoiceEditorBackend::fromContainer(&m_fixture->workspace.container());
        // The projection runs inside sendInvoice, after the catalog rows were written.
        auto failing = std::make_shared<InvoiceService>(
            m_fixture->database, nullptr,
            [](korvik::database::Session &, qint64, std::optional<qint64>, qint64, qint64,
               const korvik::DateTime &) -> korvik::dashboard::TurnoverProjection {
                // The text of this error is what the notice has to show at the end, which proves
                // that the failure came from here and not from an earlier check.
                throw korvik::StateError(QStringLiteral("Promet nije moguće proveriti."));
            });
        // Only the saving goes through the failing service; the rest of the backend still works on
        // the workspace.
        backend.save = InvoiceEditorBackend::saveThrough(m_fixture->database, failing);
        // A fixed answer with both limits set and no turnover, so no limit dialog steps in and the
        // flow gets as far as the save. In minor units the limits are 6,000,000.00 and
        // 8,000,000.00 RSD.
        backend.evaluateLimits = [](InvoiceContent, std::optional<qint64>) -> QCoro::Task<InvoiceIssueLimitCheck> {
            InvoiceIssueLimitCheck check;
            check.projection.annualLimitMinor = 600000000;
            check.projection.rollingLimitMinor = 800000000;
            co_return check;
        };
        host.navigator()->pushRoute(korvik::app::navigation::RouteSpec::page([backend] {
            return new InvoiceEditorPage(kind(InvoiceDocumentKind::invoice), backend, InvoiceEditorDialogs::standard());
        }));
        QTRY_VERIFY(editorWidget(host, names::primaryButton));
        fillMinimum(host, m_fixture->clientId);
        inRow<QCheckBox>(host, 1, names::itemCatalog)->setChecked(true);
        press(host, names::primaryButton);
        answer(host, QStringLiteral("invoiceEditorQuestion-confirm"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Promet nije moguće proveriti."));
        QCOMPARE(m_fixture->count(QStringLiteral("catalog_items")), 0);
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 0);
    }

    // Discounts are typed in percent and stored in basis points, hundredths of a percent: both
    // "12,5" and "12.50" become 1250. The refused texts each break one rule: more than 100, too
    // many digits, or more than two decimals.
    void discounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("storedBasisPoints");
        QTest::newRow("comma") << QStringLiteral("12,5") << true << qint64(1250);
        QTest::newRow("point") << QStringLiteral("12.50") << true << qint64(1250);
        QTest::newRow("above 100") << QStringLiteral("100,01") << false << qint64(0);
        QTest::newRow("four digits") << QStringLiteral("1000") << false << qint64(0);
        QTest::newRow("three decimals") << QStringLiteral("12,345") << false << qint64(0);
    }
    // Every row ends with a draft save. For a refused text the test first shows that it stops an
    // issue, then that the draft can still be saved, with a stored discount of 0.
    void discounts()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(qint64, storedBasisPoints);
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *page = openEditor(host, *m_fixture, kind(InvoiceDocumentKind::invoice));
        fillMinimum(host, m_fixture->clientId);
        auto *discount = editorWidget<QLineEdit>(host, names::discountField);
        QVERIFY(discount);
        discount->setFocus();
        korvik::testsupport::typeInto(discount, text);
        // The state keeps the text exactly as typed, even one that is refused, so the user can
        // correct it.
        QTRY_COMPARE(page->state()->fields().discountText, text);
        if (!accepted) {
            press(host, names::primaryButton);
            QTRY_VERIFY(host.notice().contains(QStringLiteral("Unesite rabat od 0 do 100%")));
            QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 0);
            // The discount is refused before the page records an issue attempt, so this flag must
            // still be false.
            QVERIFY(!page->state()->fields().issueAttempted);
        }
        QVERIFY(korvik::testsupport::waitForTask(page->save(false, false)));
        QCOMPARE(m_fixture->rows(QStringLiteral("SELECT simple_discount_basis_points AS d FROM invoices"))
                     .first()
                     .requireInteger(QStringLiteral("d")),
                 storedBasisPoints);
    }

    // The missing fields are named only when the user tries to issue. A draft save of the almost
    // empty document goes first, to show that it brings up no messages on the fields.
    void missingDataStopsAnIssueWithTheListedFields()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *page = openEditor(host, *m_fixture, kind(InvoiceDocumentKind::invoice));
        // Before the first attempt nothing shows a message, and a draft save keeps it so.
        QVERIFY(korvik::testsupport::waitForTask(page->save(false, false)));
        QVERIFY(!page->state()->fields().issueAttempted);
        for (auto *field : page->findChildren<korvik::forms::FormField *>())
            QVERIFY2(!field->errorText(), qPrintable(field->objectName()));
        // Taken after the draft save above, so the refused issue is measured against what was
        // already stored and not against an empty table.
        const qint64 before = m_fixture->count(QStringLiteral("invoices"));
        press(host, names::primaryButton);
        QTRY_VERIFY(host.notice().startsWith(QStringLiteral("Nije moguće izdati fakturu. Popunite:\n")));
        QStringList lines = host.notice().split(QLatin1Char('\n')).mid(1);
        QVERIFY(lines.contains(QStringLiteral("• Klijent")));
        QVERIFY(lines.contains(QStringLiteral("• Klijent: Izaberite klijenta")));
        // The bare name of the field comes before the line with its reason, because the notice
        // lists all the names first.
        QVERIFY(lines.indexOf(QStringLiteral("• Klijent")) <
                lines.indexOf(QStringLiteral("• Klijent: Izaberite klijenta")));
        // removeDuplicates returns how many entries it took out, so 0 means that no line was given
        // twice. It changes the list, which is why it comes after the other checks.
        QCOMPARE(lines.removeDuplicates(), 0);
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), before);
    }

    // Three stages on one database: a single account, two accounts, and none. Each stage opens a
    // new page in its own block, so the accounts are read again and no earlier window is left
    // open.
    void bankAccountRule()
    {
        // One RSD account: taken with its bank data.
        {
            ScreenHost host(&m_fixture->workspace.container(), rootPage);
            InvoiceEditorPage *page = openEditor(host, *m_fixture, kind(InvoiceDocumentKind::invoice));
            QTRY_COMPARE(page->state()->fields().paymentAccount, std::optional<QString>(accountNumber));
            QCOMPARE(page->state()->fields().paymentIban, std::optional<QString>(QStringLiteral("RS35160")));
            QCOMPARE(page->state()->fields().paymentSwiftBic, std::optional<QString>(QStringLiteral("BANKRSBG")));
            QCOMPARE(page->state()->fields().paymentBankName, std::optional<QString>(QStringLiteral("Banka Tekući")));
        }
        // Two accounts and none chosen (the default one is taken on opening; the user cleared it).
        m_fixture->addAccount(QStringLiteral("Drugi"), QStringLiteral("205-0000000000002-22"));
        {
            ScreenHost host(&m_fixture->workspace.container(), rootPage);
            InvoiceEditorPage *page = openEditor(host, *m_fixture, kind(InvoiceDocumentKind::invoice));
            auto *combo = editorWidget<QComboBox>(host, names::bankAccountField);
            QTRY_COMPARE(combo->count(), 2);
            // Clears the choice as a user could. With a single account the rule would put it back,
            // but with two it has nothing to decide by and must leave the field empty.
            page->state()->set(&InvoiceEditorFields::paymentAccount, std::optional<QString>());
            QTRY_COMPARE(combo->currentIndex(), -1);
            QCOMPARE(combo->currentIndex(), -1);
            // An index of -1 means that nothing is selected, and the drop-down then shows this
            // text in place of an account.
            QCOMPARE(combo->placeholderText(), QStringLiteral("Izaberite račun"));
            QVERIFY(!page->state()->fields().paymentAccount);
            fillMinimum(host, m_fixture->clientId);
            press(host, names::primaryButton);
            // Everything else is filled in, so the missing account is what stops the issue.
            QTRY_VERIFY(host.notice().contains(QStringLiteral("Dodajte ili izaberite bankovni račun")));
        }
        // No account at all.
        m_fixture->execute(QStringLiteral("DELETE FROM bank_accounts"));
        // Else the settings' read brings the mirrored default account back.
        m_fixture->execute(QStringLiteral("UPDATE companies SET bank_account = NULL"));
        {
            ScreenHost host(&m_fixture->workspace.container(), rootPage);
            openEditor(host, *m_fixture, kind(InvoiceDocumentKind::invoice));
            auto *line = editorWidget<korvik::design::DesignLabel>(host, names::missingAccountLine);
            QTRY_VERIFY(line && line->isVisible());
            QCOMPARE(line->text(), QStringLiteral("Nije unet RSD račun. Dodajte ga u podacima agencije."));
        }
    }

    // Types a letter inside a word, where a field that is rewritten by a refresh would give itself
    // away: setting the text of a line edit moves the caret to its end.
    void typingInTheMiddleKeepsCaretAndFocus()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *page = openEditor(host, *m_fixture, kind(InvoiceDocumentKind::invoice));
        auto *place = editorWidget<QLineEdit>(host, names::issuePlaceField);
        QTRY_COMPARE(place->text(), QStringLiteral("Beograd"));
        place->setFocus();
        // The caret stands after "Beo", so the typed x makes "Beoxgrad" and the caret moves from 3
        // to 4. Had the text been set again, it would stand at 8.
        place->setCursorPosition(3);
        QTest::keyClick(place, 'x');
        QTRY_COMPARE(page->state()->fields().issuePlace, std::optional<QString>(QStringLiteral("Beoxgrad")));
        const quint64 refreshes = page->refreshCount();
        QTRY_VERIFY(page->refreshCount() > refreshes || page->refreshCount() == refreshes);
        // Leaves time for refreshes that are still queued, as they could move the caret after the
        // state is already right.
        QTest::qWait(50);
        QCOMPARE(place->cursorPosition(), 4);
        QVERIFY(place->hasFocus());
        // A refresh without input changes nothing in the state.
        const quint64 changes = page->state()->changeCount();
        page->refresh();
        QTest::qWait(20);
        // A refresh only reads the state. If it wrote values back, this counter would rise
        // although nobody had typed.
        QCOMPARE(page->state()->changeCount(), changes);
    }

    // Removes the first row while the user is typing in the second. The second becomes row 1 but
    // must keep its card, with the same text field, focus, caret and undo history.
    void removingARowKeepsTheFocusedWidget()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *page = openEditor(host, *m_fixture, kind(InvoiceDocumentKind::invoice));
        press(host, names::addItemButton);
        QTRY_VERIFY(itemRow(host, 2));
        typeDescription(host, 2, QStringLiteral("Druga"));
        auto *edit = inRow<QPlainTextEdit>(host, 2, names::itemDescription);
        QTRY_VERIFY(edit->hasFocus());
        // Removed through the state and not by a button, since a click could take the focus away
        // from the description.
        page->state()->removeItem(page->state()->items().first());
        QTRY_COMPARE(page->state()->items().size(), 1);
        QTRY_VERIFY(itemRow(host, 1) && !itemRow(host, 2));
        QCOMPARE(inRow<QPlainTextEdit>(host, 1, names::itemDescription), edit);
        QVERIFY(edit->hasFocus());
        // The caret stands behind the five letters of "Druga".
        QCOMPARE(edit->textCursor().position(), 5);
        // Loading the text again would clear the undo history, so this shows that the document of
        // the field was left alone.
        QVERIFY(edit->document()->isUndoAvailable());
    }

    // A row removed and another added before the next refresh (its object may take the freed
    // address): the new row gets a card of its own, showing its values.
    void aRowMadeWhereAnotherWentGetsItsOwnCard()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *page = openEditor(host, *m_fixture, kind(InvoiceDocumentKind::invoice));
        press(host, names::addItemButton);
        QTRY_VERIFY(itemRow(host, 2));
        // Whether a new row takes the address of the freed one is up to the allocator, so the swap
        // is repeated to make that likely. Every round uses other values: the first has "Nova 0"
        // and 10, the last "Nova 3" and 13.
        for (int i = 0; i < 4; ++i) {
            // No event loop runs between this removal and the addition below, so the next refresh
            // sees two rows before and after, and a comparison by count would miss the change.
            page->state()->removeItem(page->state()->items().last());
            InvoiceItemFields::Values values;
            values.description = QStringLiteral("Nova %1").arg(i);
            values.price = QString::number(10 + i);
            page->state()->addItem(values);
            QTRY_COMPARE(inRow<QLineEdit>(host, 2, names::itemPrice)->text(), QString::number(10 + i));
            QCOMPARE(inRow<QPlainTextEdit>(host, 2, names::itemDescription)->toPlainText(),
                     QStringLiteral("Nova %1").arg(i));
            // One editor for each row: the card of the removed row must go away and not pile up.
            // The check is retried because widgets may be deleted later than the refresh.
            QTRY_COMPARE(page->findChildren<InvoiceItemEditor *>().size(), 2);
        }
    }

    // Typing in a row redraws what reads the rows; a field changed in the same turn, or a list
    // that arrives, still reaches its own section.
    void aRowsKeystrokeAndAFieldInOneTurnBothShow()
    {
        // The page needs a price to compute a total and a second field outside the rows, here the
        // place of issue, to see whether both parts are redrawn.
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *page = openEditor(host, *m_fixture, kind(InvoiceDocumentKind::invoice));
        auto *place = editorWidget<QLineEdit>(host, names::issuePlaceField);
        QTRY_COMPARE(place->text(), QStringLiteral("Beograd"));
        auto *price = inRow<QLineEdit>(host, 1, names::itemPrice);
        auto *total = editorWidget<QLabel>(host, names::total);

        price->setFocus();
        QTest::keyClicks(price, QStringLiteral("120"));
        // The typed 120 is 12000 in minor units. Waiting for this total ends the first turn, so
        // the next step starts with nothing pending.
        QTRY_COMPARE(total->text(), korvik::formatters::formatCurrency(12000, QStringLiteral("RSD")));

        QTest::keyClick(price, '5');
        // Set straight after the key, with no event loop in between, so both changes fall into one
        // refresh. The price is now 1205, which gives a total of 120500, and the place has to
        // follow as well.
        page->state()->set(&InvoiceEditorFields::issuePlace, std::optional<QString>(QStringLiteral("Novi Sad")));
        QTRY_COMPARE(place->text(), QStringLiteral("Novi Sad"));
        QTRY_COMPARE(total->text(), korvik::formatters::formatCurrency(120500, QStringLiteral("RSD")));

        // Only a row again: the field keeps what it shows, the total follows.
        QTest::keyClick(price, Qt::Key_Backspace);
        // Backspace takes the 5 away again, so the price is back to 120 and the total to 12000.
        QTRY_COMPARE(total->text(), korvik::formatters::formatCurrency(12000, QStringLiteral("RSD")));
        QCOMPARE(place->text(), QStringLiteral("Novi Sad"));
        QVERIFY(price->hasFocus());
    }

    // A stored fixed discount decides the mode in which the document opens: 250 minor units open
    // it in fixed mode with "2.50", and 0 leaves the mode off, while the text still reads "0.00".
    void storedDiscountsOpenInTheirMode_data()
    {
        QTest::addColumn<qint64>("fixedMinor");
        QTest::addColumn<bool>("fixedMode");
        QTest::addColumn<QString>("fixedText");
        QTest::newRow("fixed 250") << qint64(250) << true << QStringLiteral("2.50");
        QTest::newRow("none") << qint64(0) << false << QStringLiteral("0.00");
    }
    void storedDiscountsOpenInTheirMode()
    {
        QFETCH(qint64, fixedMinor);
        QFETCH(bool, fixedMode);
        QFETCH(QString, fixedText);
        const auto service = m_fixture->workspace.container().read(korvik::app::invoiceServiceProvider);
        const qint64 id = korvik::testsupport::waitForTask(
            service->createDraft(m_fixture->clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic,
                                 korvik::platform::SystemClock().now()));
        // The amount is written straight into the draft, so the test covers only how a stored
        // value is read and not how the editor would save it.
        m_fixture->execute(QStringLiteral("UPDATE invoices SET fixed_discount_rsd_minor = ? WHERE id = ?"),
                           {korvik::database::sqlInteger(fixedMinor), korvik::database::sqlInteger(id)});
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorInputs inputs;
        // Setting the id makes the page open the stored document instead of starting a new one.
        inputs.invoiceId = id;
        InvoiceEditorPage *page = openEditor(host, *m_fixture, inputs);
        QCOMPARE(page->state()->fields().fixedDiscountMode, fixedMode);
        QCOMPARE(page->state()->fields().fixedDiscountText, fixedText);
        // The field for the fixed amount shows only in fixed mode. It is asked relative to the
        // page, so the visibility of the window plays no part.
        QTRY_COMPARE(editorWidget<QLineEdit>(host, names::fixedDiscountField)->isVisibleTo(page), fixedMode);
    }

private:
    // Made in init() and released in cleanup(), so tests can use it without a null check.
    std::unique_ptr<EditorFixture> m_fixture;
};

KORVIK_TEST_MAIN(InvoiceEditorPageTest)
#include "invoice_editor_page_test.moc"
