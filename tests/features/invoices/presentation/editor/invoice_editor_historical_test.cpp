/*
 * Drives the invoice editor as a user would, in a hosted window over a fresh fixture, to check how
 * invoices that already exist on paper are entered, drafted, stored and edited later. A test
 * creates a host, scripted dialogs and a holder for the page result, and has the page pushed and
 * waited for; it then types, picks and clicks through widgets or calls the page directly. Answers
 * and dates must be scripted before the action that opens the dialog. Outcomes are read from the
 * editor state, the host's notice and depth, the kept result and the database tables.
 */
#include "editor_fixture.h"
#include "test_main.h"

#include "app/hooks/task_runner.h"
#include "core/documents/pdf_theme.h"
#include "core/forms/description_editor/description_controller.h"
#include "features/invoices/presentation/editor/historical_invoice_page.h"
#include "features/invoices/presentation/editor/historical_year_warning.h"
#include "features/invoices/presentation/editor/invoice_editor_form.h"
#include "features/invoices/presentation/editor/invoice_settlement_summary.h"
#include "features/invoices/presentation/preview/invoice_live_preview.h"

#include <QPushButton>

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::testsupport::ScreenHost;

namespace {

// Builds the page at the bottom of the host's stack. With it in place a depth of 1 means the
// editor has closed, and 2 means it is still open.
QWidget *rootPage()
{
    return new QLabel(QStringLiteral("Fakture"));
}

// The dialogs of one editor: questions answered as scripted and recorded, dates picked in
// the order given.
struct ScriptedDialogs
{
    // The fields are shared pointers because the lambdas made by dialogs() outlive this object: a
    // test declares its host first, so the host, with an editor that may still be open, is
    // destroyed after the script. Sharing also lets a test change an answer or add a date after
    // the editor was built.
    std::shared_ptr<QStringList> questions = std::make_shared<QStringList>();
    // Each question's text and buttons, "text|confirm|cancel".
    std::shared_ptr<QStringList> wordings = std::make_shared<QStringList>();
    // One answer serves every question; it is read when the question is asked, not when the
    // dialogs are built.
    std::shared_ptr<bool> answer = std::make_shared<bool>(true);
    std::shared_ptr<QList<QDate>> dates = std::make_shared<QList<QDate>>();
    std::shared_ptr<QList<forms::DatePickerRequest>> requests = std::make_shared<QList<forms::DatePickerRequest>>();

    // Starts from the standard dialogs and replaces only the question and the date picker; the
    // other entries keep their standard behaviour. The object can be const since the lambdas write
    // through the shared pointers, not into the struct.
    InvoiceEditorDialogs dialogs() const
    {
        InvoiceEditorDialogs result = InvoiceEditorDialogs::standard();
        auto asked = questions;
        auto worded = wordings;
        auto yes = answer;
        // A coroutine lambda keeps its captures in the closure, not in the coroutine frame. Here
        // they are read before anything suspends; a co_await placed ahead of these lines would
        // make them depend on the closure still being alive.
        result.confirm = [asked, worded, yes](QWidget *, QString title, QString text, QString confirm,
                                              QString cancel) -> QCoro::Task<bool> {
            asked->append(title);
            worded->append(text + QLatin1Char('|') + confirm + QLatin1Char('|') + cancel);
            co_return *yes;
        };
        auto picks = dates;
        auto seen = requests;
        // Records the request before looking for a date, so that a test can inspect the range
        // offered even when nothing is picked. With no date left it answers nullopt, meaning no
        // day was chosen; otherwise dates are used up first in, first out.
        result.pickDate = [picks, seen](QWidget *,
                                        forms::DatePickerRequest request) -> QCoro::Task<std::optional<QDate>> {
            seen->append(request);
            if (picks->isEmpty())
                co_return std::nullopt;
            co_return picks->takeFirst();
        };
        return result;
    }
};

InvoiceEditorInputs historicalInputs()
{
    InvoiceEditorInputs inputs;
    inputs.historical = true;
    return inputs;
}

// The page pushed the way the shell and the first-run pages push it, its result kept.
struct PushedPage
{
    // Has three states: an empty outer optional while the page is open, an invalid QVariant when
    // it closed without a value, and a valid one holding the invoice id after a save.
    std::shared_ptr<std::optional<QVariant>> result = std::make_shared<std::optional<QVariant>>();
};

// Waits for the pushed page to close and then stores what it returned. The parameters are taken by
// value because the coroutine goes on long after its caller has returned; references would dangle
// while it is suspended.
QCoro::Task<> pushAndKeep(QPointer<app::navigation::Navigator> navigator, app::navigation::PageBuilder build,
                          std::shared_ptr<std::optional<QVariant>> result)
{
    const QVariant value = co_await navigator->push(std::move(build));
    *result = value;
}

// Pushes the editor and returns it once its primary button is visible, or nullptr after 30
// seconds, so callers check the pointer before going on. Despite the name it opens whatever the
// inputs describe: a new historical entry by default, a stored invoice when invoiceId is set, or
// an ordinary new one with default inputs.
InvoiceEditorPage *openHistorical(ScreenHost &host, EditorFixture &fixture, const ScriptedDialogs &dialogs,
                                  PushedPage &pushed, InvoiceEditorInputs inputs = historicalInputs())
{
    const InvoiceEditorBackend backend = InvoiceEditorBackend::fromContainer(&fixture.workspace.container());
    const InvoiceEditorDialogs scripted = dialogs.dialogs();
    // Captures by copy, since the builder is moved into a task and must not refer to this
    // function's locals.
    app::navigation::PageBuilder build = [inputs, backend, scripted]() -> QWidget * {
        return new HistoricalInvoicePage(new InvoiceEditorPage(inputs, backend, scripted));
    };
    app::startTask(pushAndKeep(host.navigator(), std::move(build), pushed.result));
    // The form is shown on the turn after it is put in place.
    auto shown = [&host] {
        auto *button = editorWidget(host, names::primaryButton);
        return button && button->isVisible();
    };
    // Processes events while waiting, which is what lets the push and the later showing of the
    // form take place.
    if (!QTest::qWaitFor(shown, 30000))
        return nullptr;
    return editorOf(host);
}

// Queues one day, clicks the field's button and waits until the day has been taken. The date has
// to be queued before the click, and waiting for the empty list keeps a leftover day from reaching
// the next picker. A failed check leaves only this helper, not the calling test.
void pickDate(const ScreenHost &host, const QString &field, ScriptedDialogs &dialogs, QDate day)
{
    dialogs.dates->append(day);
    auto *box = editorWidget<QWidget>(host, field + QStringLiteral("Box"));
    QVERIFY(box);
    QPushButton *button = nullptr;
    // The lookup is inside the retried expression, so the button is searched for again on each
    // attempt and may appear, or become visible, late.
    QTRY_VERIFY((button = editorWidget<QPushButton>(host, field)) && button->isVisible());
    button->click();
    QTRY_VERIFY(dialogs.dates->isEmpty());
}

// Selects the entry with exactly this text, as a user would.
void chooseIn(const ScreenHost &host, const QString &name, const QString &text)
{
    auto *combo = editorWidget<QComboBox>(host, name);
    QVERIFY(combo);
    const int index = combo->findText(text);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand for code that listens to that signal.
    Q_EMIT combo->activated(index);
}

// A historical invoice of 2024 as a user fills it in.
void fillHistorical(ScreenHost &host, EditorFixture &fixture, ScriptedDialogs &dialogs, const QString &number)
{
    // A writable number field is a precondition here: the original number is typed in, not
    // assigned.
    auto *numberField = editorWidget<QLineEdit>(host, names::numberLabel);
    QVERIFY(numberField && !numberField->isReadOnly());
    numberField->setFocus();
    testsupport::typeInto(numberField, number);
    chooseClient(host, fixture.clientId);
    pickDate(host, names::issueDateField, dialogs, QDate(2024, 11, 20));
    pickDate(host, names::supplyDateField, dialogs, QDate(2024, 11, 20));
    typeDescription(host, 1, QStringLiteral("Konsalting"));
    typePrice(host, 1, QStringLiteral("24000"));
    // Waits for the typed number to reach the state, so that callers can save or take a
    // fingerprint straight away. The price of 24000 typed above is 2400000 in minor units, the
    // total the paid test expects.
    QTRY_COMPARE(editorOf(host)->state()->fields().historicalNumber, number);
}

// A historical invoice of 10.000,00 with the number 12/2024, issued on 10.01.2025., recorded
// through the service (paid on 20.01.2025. when `paid`); its id.
qint64 importStoredHistorical(EditorFixture &fixture, bool paid)
{
    const auto service = fixture.workspace.container().read(app::invoiceServiceProvider);
    HistoricalInvoiceInput input;
    // The number names 2024 while the issue date below is in 2025; the settlement test relies on
    // this mismatch to see the year warning.
    input.numberText = QStringLiteral("12/2024");
    input.content.clientId = fixture.clientId;
    input.content.issueDate = DateTime::local(2025, 1, 10, 0, 0);
    input.content.supplyDate = input.content.issueDate;
    input.content.issuePlace = QStringLiteral("Beograd");
    input.content.paymentTerms = QStringLiteral("15 dana");
    input.content.paymentAccount = accountNumber;
    InvoiceItemDraft item;
    item.description = QStringLiteral("Konsalting");
    // In minor units: 1000000 is 10.000,00, and with this single item it is also the invoice total
    // that a refused edit must leave in place.
    item.unitPriceMinor = 1000000;
    item.unit = QStringLiteral("kom");
    item.turnoverKind = InvoiceTurnoverKind::service;
    input.content.invoiceType = InvoiceType::simple;
    input.content.items = {item};
    input.paid = paid;
    if (paid)
        input.paidOn = DateTime::local(2025, 1, 20, 0, 0);
    // A validation failure is logged with all its problems and turned into id 0, which callers
    // reject with QVERIFY. Other exceptions pass through.
    try {
        return testsupport::waitForTask(service->importHistoricalInvoice(false, input, DateTime::local(2025, 2, 1)));
    } catch (const InvoiceIssueValidationException &error) {
        qWarning("%s", qPrintable(error.problems().join(QLatin1Char('|'))));
    }
    return 0;
}

} // namespace

class InvoiceEditorHistoricalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. The directory comes from the environment, so whatever
    // starts the binary has to set the variable.
    void initTestCase() { documents::setPdfDataDirectory(qEnvironmentVariable("KORVIK_DATA_DIR")); }
    // Runs before every test and every data row, giving each its own fixture. Checks such as
    // exactly one invoice or no payments depend on that.
    void init() { m_fixture = std::make_unique<EditorFixture>(); }
    // By now the test's local host is gone, which matters because it was given a pointer to the
    // container inside this fixture.
    void cleanup() { m_fixture.reset(); }

    void startsAsTheEntryOfAnExistingInvoice()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        ScriptedDialogs dialogs;
        PushedPage pushed;
        InvoiceEditorPage *page = openHistorical(host, *m_fixture, dialogs, pushed);
        QVERIFY(page);
        // Kept as a reference because the retried checks below read it again and expect to see
        // later edits.
        const InvoiceEditorFields &f = page->state()->fields();
        // No dates: the invoice was issued on a day of its own.
        QVERIFY(!f.issueDate && !f.supplyDate);
        QCOMPARE(page->state()->title(), QStringLiteral("Unesi postojeću fakturu"));
        QCOMPARE(editorWidget<QPushButton>(host, names::primaryButton)->text(), QStringLiteral("Sačuvaj"));
        QCOMPARE(editorWidget<QPushButton>(host, names::saveDraftButton)->text(), QStringLiteral("Sačuvaj kao nacrt"));
        QVERIFY(editorWidget(host, names::historicalRecord)->isVisible());
        QVERIFY(windowTexts(host.window()).contains(QStringLiteral("Evidencija postojeće fakture")));
        QVERIFY(editorWidget(host, names::historicalCurrencyField)->isVisible());
        auto *currency = editorWidget<QComboBox>(host, names::historicalCurrencyField);
        QStringList codes;
        for (int i = 0; i < currency->count(); ++i)
            codes << currency->itemText(i);
        // Compares the whole list, so the order of the currencies counts as well as their
        // presence.
        QCOMPARE(codes, (QStringList{"RSD", "EUR", "USD", "CHF", "GBP"}));
        chooseIn(host, names::historicalCurrencyField, QStringLiteral("EUR"));
        QTRY_COMPARE(f.currency, QStringLiteral("EUR"));
        // The payment date is offered only for a paid invoice.
        QVERIFY(!editorWidget(host, names::historicalPaidOnField + QStringLiteral("Box"))->isVisible());
        chooseIn(host, names::historicalStatusField, QStringLiteral("PLAĆENA"));
        QTRY_VERIFY(editorWidget(host, names::historicalPaidOnField + QStringLiteral("Box"))->isVisible());
        // The number's year against the issue date.
        auto *warning = page->form()->yearWarning();
        testsupport::typeInto(editorWidget<QLineEdit>(host, names::numberLabel), QStringLiteral("12/2024"));
        QTRY_COMPARE(f.historicalNumber, QStringLiteral("12/2024"));
        // No issue date is set yet, so there is no second year for 2024 to disagree with. isHidden
        // looks at the widget's own flag only, unlike isVisible, which also depends on its
        // parents.
        QVERIFY(warning->isHidden());
        // 3 January 2025 against 12/2024 gives the years 2025 and 2024, and the warning has to
        // name both.
        pickDate(host, names::issueDateField, dialogs, QDate(2025, 1, 3));
        QTRY_VERIFY(!warning->isHidden());
        QVERIFY(warning->shownText().contains(QStringLiteral("(2024)")));
        QVERIFY(warning->shownText().contains(QStringLiteral("(2025)")));
        // The preview shows the typed number.
        QTRY_COMPARE(page->form()->preview()->document()->numberLabel, QStringLiteral("12/2024"));
    }

    // In the rows that expect no question the scripted answer is false while the switch is still
    // expected. If a question were asked after all, that answer would keep the old type and the
    // row would fail.
    void typeSwitchAsksOnlyOverFilledRows_data()
    {
        QTest::addColumn<bool>("historical");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("switched");
        QTest::newRow("a description asks, Promeni switches") << true << "Konsalting"
                                                              << "" << true << true << true;
        QTest::newRow("a price asks, Odustani keeps the type") << true << ""
                                                               << "100" << false << true << false;
        QTest::newRow("blank rows switch at once") << true << ""
                                                   << "" << false << false << true;
        QTest::newRow("blanks only count as blank") << true << "   "
                                                    << "  " << false << false << true;
        QTest::newRow("outside the historical entry no question") << false << "Konsalting"
                                                                  << "100" << false << false << true;
    }

    void typeSwitchAsksOnlyOverFilledRows()
    {
        QFETCH(bool, historical);
        QFETCH(QString, description);
        QFETCH(QString, price);
        QFETCH(bool, answer);
        QFETCH(bool, asks);
        QFETCH(bool, switched);
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        ScriptedDialogs dialogs;
        *dialogs.answer = answer;
        PushedPage pushed;
        InvoiceEditorInputs inputs = historical ? historicalInputs() : InvoiceEditorInputs{};
        InvoiceEditorPage *page = openHistorical(host, *m_fixture, dialogs, pushed, inputs);
        QVERIFY(page);
        InvoiceItemFields *row = page->state()->items().first();
        // Loads the text straight into the row's controller, so strings made only of blanks arrive
        // unchanged.
        row->description()->load(std::nullopt, description);
        row->setPrice(price);
        // Confirms the starting type, since otherwise the switch to detailed might change nothing
        // and prove nothing.
        QCOMPARE(page->state()->fields().invoiceType, InvoiceType(InvoiceType::simple));
        page->changeType(InvoiceType::detailed);
        const InvoiceType expected = switched ? InvoiceType::detailed : InvoiceType::simple;
        QTRY_COMPARE(page->state()->fields().invoiceType, expected);
        // When the type should stay simple, the retried check above passes at once. The pause
        // gives a late switch time to happen before the value is compared again.
        QTest::qWait(50);
        QCOMPARE(page->state()->fields().invoiceType, expected);
        QCOMPARE(dialogs.questions->contains(QStringLiteral("Promeniti tip stavki?")), asks);
        // The rows keep their texts either way.
        QCOMPARE(row->description()->text(), description);
        QCOMPARE(row->price(), price);
    }

    void savingAPaidEntryRecordsTheInvoiceAndItsPayment()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        ScriptedDialogs dialogs;
        PushedPage pushed;
        QVERIFY(openHistorical(host, *m_fixture, dialogs, pushed));
        fillHistorical(host, *m_fixture, dialogs, QStringLiteral("17/2024"));
        chooseIn(host, names::historicalStatusField, QStringLiteral("PLAĆENA"));
        pickDate(host, names::historicalPaidOnField, dialogs, QDate(2024, 12, 2));
        // The payment date's picker reaches back to 1900 and on to 2200.
        QCOMPARE(dialogs.requests->last().firstDate, QDate(1900, 1, 1));
        QCOMPARE(dialogs.requests->last().lastDate, QDate(2200, 1, 1));
        auto *save = editorWidget<QPushButton>(host, names::primaryButton);
        QTRY_VERIFY(save->isEnabled());
        save->click();
        QTRY_COMPARE(host.notice(), QStringLiteral("Postojeća faktura je sačuvana."));
        // The result is stored only after the page has closed, which can be later than the notice,
        // hence the separate wait.
        QTRY_VERIFY(pushed.result->has_value());
        QCOMPARE(host.depth(), 1);
        // No issue question for an invoice that was issued long ago.
        QVERIFY(!dialogs.questions->contains(QStringLiteral("Izdati fakturu?")));

        const auto invoices = m_fixture->rows(QStringLiteral(
            "SELECT id, is_historical, display_number, status, document_kind, total_amount_minor FROM invoices"));
        QCOMPARE(invoices.size(), 1);
        const auto &invoice = invoices.first();
        QCOMPARE(pushed.result->value().toLongLong(), invoice.requireInteger(QStringLiteral("id")));
        QCOMPARE(invoice.requireInteger(QStringLiteral("is_historical")), 1);
        QCOMPARE(invoice.requireText(QStringLiteral("display_number")), QStringLiteral("17/2024"));
        QCOMPARE(invoice.requireText(QStringLiteral("status")), QStringLiteral("paid"));
        QCOMPARE(invoice.requireText(QStringLiteral("document_kind")), QStringLiteral("invoice"));
        QCOMPARE(invoice.requireInteger(QStringLiteral("total_amount_minor")), 2400000);
        const auto payments = m_fixture->rows(QStringLiteral("SELECT invoice_id, amount_minor, paid_on FROM payments"));
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first().requireInteger(QStringLiteral("invoice_id")),
                 invoice.requireInteger(QStringLiteral("id")));
        // The recorded payment covers the full total: 24000 typed, 2400000 stored in both tables.
        QCOMPARE(payments.first().requireInteger(QStringLiteral("amount_minor")), 2400000);
        // paid_on is held as seconds since the epoch, so it is turned back into a date before
        // comparing with the picked day.
        QCOMPARE(DateTime::fromSecondsSinceEpoch(payments.first().requireInteger(QStringLiteral("paid_on"))).date(),
                 QDate(2024, 12, 2));
    }

    // The status field is left untouched, so this also pins down its default: the invoice is
    // stored as sent, with no payment row.
    void anUnpaidEntryIsRecordedAsSent()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        ScriptedDialogs dialogs;
        PushedPage pushed;
        QVERIFY(openHistorical(host, *m_fixture, dialogs, pushed));
        fillHistorical(host, *m_fixture, dialogs, QStringLiteral("18/2024"));
        editorWidget<QPushButton>(host, names::primaryButton)->click();
        QTRY_COMPARE(host.notice(), QStringLiteral("Postojeća faktura je sačuvana."));
        QTRY_VERIFY(pushed.result->has_value());
        const auto rows = m_fixture->rows(QStringLiteral("SELECT status, is_historical FROM invoices"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().requireText(QStringLiteral("status")), QStringLiteral("sent"));
        QCOMPARE(m_fixture->count(QStringLiteral("payments")), 0);
    }

    void aMissingNumberStopsTheSave()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        ScriptedDialogs dialogs;
        PushedPage pushed;
        QVERIFY(openHistorical(host, *m_fixture, dialogs, pushed));
        fillHistorical(host, *m_fixture, dialogs, QStringLiteral("1/2024"));
        // Replaces the valid number with a single blank, leaving everything else filled. The
        // number is thus the one thing spoiled, and a blank has to count as missing.
        testsupport::typeInto(editorWidget<QLineEdit>(host, names::numberLabel), QStringLiteral(" "));
        QTRY_COMPARE(editorOf(host)->state()->fields().historicalNumber, QStringLiteral(" "));
        editorWidget<QPushButton>(host, names::primaryButton)->click();
        QTRY_VERIFY(host.notice().startsWith(QStringLiteral("Nije moguće izdati fakturu. Popunite:")));
        QVERIFY2(host.notice().contains(QStringLiteral("Unesite originalni broj fakture")), qPrintable(host.notice()));
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 0);
        // The editor stays on the stack after the refusal, so the entry can be corrected.
        QCOMPARE(host.depth(), 2);
    }

    void aDraftGoesOnlyIntoTheRecoverySlot()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        ScriptedDialogs dialogs;
        PushedPage pushed;
        InvoiceEditorPage *page = openHistorical(host, *m_fixture, dialogs, pushed);
        QVERIFY(page);
        auto written = std::make_shared<QStringList>();
        page->setRecoveryStateWriter([written](const QString &state) { written->append(state); });
        fillHistorical(host, *m_fixture, dialogs, QStringLiteral("5/2024"));
        // Taken before the click because a successful draft save closes the page. The writer must
        // then receive exactly this string, and only once.
        const QString state = page->state()->fingerprint();
        editorWidget<QPushButton>(host, names::saveDraftButton)->click();
        QTRY_COMPARE(host.notice(), QStringLiteral("Nacrt je sačuvan. Nastavite kroz Unesi postojeću."));
        QCOMPARE(*written, QStringList{state});
        QVERIFY(state.contains(QStringLiteral("\"number\":\"5/2024\"")));
        QTRY_COMPARE(host.depth(), 1);
        QTRY_VERIFY(pushed.result->has_value());
        // The page did return, but with an invalid value: a draft has no invoice id to hand back.
        QVERIFY(!pushed.result->value().isValid());
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 0);
    }

    // No recovery writer is set here, so the draft has nowhere to go. The page must stay open and
    // still count its changes as unsaved.
    void aDraftWithoutASlotIsRefused()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        ScriptedDialogs dialogs;
        PushedPage pushed;
        QVERIFY(openHistorical(host, *m_fixture, dialogs, pushed));
        fillHistorical(host, *m_fixture, dialogs, QStringLiteral("6/2024"));
        editorWidget<QPushButton>(host, names::saveDraftButton)->click();
        QTRY_COMPARE(host.notice(), QStringLiteral("Nacrt nije sačuvan. Ostanite u editoru i pokušajte ponovo."));
        QCOMPARE(host.depth(), 2);
        QVERIFY(editorOf(host)->state()->hasUnsavedChanges());
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 0);
    }

    void aStoredHistoricalInvoiceShowsItsSettlement()
    {
        // Recorded through the service, then opened as any stored document.
        const qint64 id = importStoredHistorical(*m_fixture, true);
        QVERIFY(id);

        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        ScriptedDialogs dialogs;
        PushedPage pushed;
        // The historical flag stays unset: only the id is given, and the warning has to follow
        // from the stored invoice itself. The entry card for new historical invoices stays hidden.
        InvoiceEditorInputs inputs;
        inputs.invoiceId = id;
        InvoiceEditorPage *page = openHistorical(host, *m_fixture, dialogs, pushed, inputs);
        QVERIFY(page);
        QTRY_VERIFY(editorWidget(host, names::settlementCard)->isVisible());
        const QStringList texts = page->form()->settlementSummary()->shownTexts();
        QCOMPARE(texts.size(), 3);
        QVERIFY(texts.at(1).startsWith(QStringLiteral("Plaćeno: ")));
        QVERIFY(texts.at(2).startsWith(QStringLiteral("Preostalo: ")));
        // A stored historical invoice warns too: its number names 2024, its issue date 2025.
        QTRY_VERIFY(!page->form()->yearWarning()->isHidden());
        QVERIFY(!editorWidget(host, names::historicalRecord)->isVisible());
    }

    // Saving the edits of a stored, paid historical invoice asks first; "Odustani" stores
    // nothing. An unpaid one saves without the question.
    void savingAStoredPaidHistoricalInvoiceAsksFirst_data()
    {
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<qint64>("total");
        QTest::newRow("paid, Sačuvaj") << true << true << qint64(800000);
        QTest::newRow("paid, Odustani") << true << false << qint64(1000000);
        QTest::newRow("unpaid, no question") << false << false << qint64(800000);
    }

    void savingAStoredPaidHistoricalInvoiceAsksFirst()
    {
        QFETCH(bool, paid);
        QFETCH(bool, yes);
        QFETCH(qint64, total);
        const qint64 id = importStoredHistorical(*m_fixture, paid);
        QVERIFY(id);
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        ScriptedDialogs dialogs;
        *dialogs.answer = yes;
        PushedPage pushed;
        InvoiceEditorInputs inputs;
        inputs.invoiceId = id;
        InvoiceEditorPage *page = openHistorical(host, *m_fixture, dialogs, pushed, inputs);
        QVERIFY(page);
        typePrice(host, 1, QStringLiteral("8000"));
        QTRY_COMPARE(page->state()->items().first()->price(), QStringLiteral("8000"));
        const bool saved = testsupport::waitForTask(page->save(true, false));
        QCOMPARE(saved, total == 800000);
        if (paid) {
            // The whole list is compared, so exactly one question with this title may be asked
            // during the save.
            QCOMPARE(*dialogs.questions, QStringList{QStringLiteral("Dopuniti podatke?")});
            // The adjacent literals join into one string, so the list holds a single entry in the
            // recorded form of text, confirm and cancel.
            QCOMPARE(*dialogs.wordings, QStringList{QStringLiteral("Sačuvati izmene postojeće plaćene fakture? Status "
                                                                   "uplate i originalni broj ostaju isti.|Sačuvaj|"
                                                                   "Odustani")});
        } else {
            QCOMPARE(*dialogs.questions, QStringList());
        }
        const auto rows = m_fixture->rows(
            QStringLiteral("SELECT total_amount_minor, status, display_number FROM invoices WHERE id = ?"),
            {database::sqlInteger(id)});
        QCOMPARE(rows.first().requireInteger(QStringLiteral("total_amount_minor")), total);
        // Status and number must survive in all three rows, whether the edit was stored or
        // declined.
        QCOMPARE(rows.first().text(QStringLiteral("status")),
                 std::optional<QString>(paid ? QStringLiteral("paid") : QStringLiteral("sent")));
        QCOMPARE(rows.first().text(QStringLiteral("display_number")),
                 std::optional<QString>(QStringLiteral("12/2024")));
    }

private:
    std::unique_ptr<EditorFixture> m_fixture;
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp and not
// in a header.
KORVIK_TEST_MAIN(InvoiceEditorHistoricalTest)
#include "invoice_editor_historical_test.moc"
