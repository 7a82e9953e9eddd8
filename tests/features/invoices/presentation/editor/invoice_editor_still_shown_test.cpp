// "Still shown": for each await of the editor page, the fake behind it is held while the
// page closes, then let go. Nothing of the page may be touched afterwards: no notice, no
// write but a save that had already started, and (under the asan preset) no use of freed
// memory. A save that commits after the page closed reports false.

#include "editor_pages.h"
#include "test_main.h"

#include "app/hooks/task_runner.h"

#include <QCoro/QCoroSignal>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::testsupport::ScreenHost;
namespace database = korvik::database;

namespace {

// Holds every coroutine that awaits it until open() is called.
class Gate : public QObject
{
    Q_OBJECT

public:
    // Counts an arrival before suspending and a departure after resuming. The test reads the two
    // numbers to learn first that the page has reached the held call, and later that nothing is
    // still stuck in it.
    QCoro::Task<> wait()
    {
        ++waiting;
        // Once the gate is open, later arrivals go straight through. Waiting for the signal then
        // would never end, as it has already been emitted.
        if (!m_open)
            co_await qCoro(this, &Gate::opened);
        ++passed;
    }
    void open()
    {
        // Set before the signal, since a resumed coroutine may come to the gate again while the
        // signal is still being delivered.
        m_open = true;
        Q_EMIT opened();
    }

    int waiting = 0;
    int passed = 0;

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

// The fakes are coroutines of their own with everything in their parameters: the page's
// copy of the function (and its captures) is gone when they resume.
template <typename R, typename... A>
QCoro::Task<R> throughGate(QPointer<Gate> gate, std::function<QCoro::Task<R>(A...)> inner, A... args)
{
    // The real function is called only after the gate opens. For a gated backend call this means
    // its work, the save transaction included, runs while the page is already gone.
    co_await gate->wait();
    co_return co_await inner(std::move(args)...);
}

// Puts a gate in front of a backend function and keeps its signature, so the page cannot tell the
// difference. The returned lambda is no coroutine itself: it copies the gate pointer and the
// function into the parameters of `throughGate`, where they live as long as the call does.
template <typename R, typename... A>
std::function<QCoro::Task<R>(A...)> gated(Gate *gate, std::function<QCoro::Task<R>(A...)> inner)
{
    QPointer<Gate> held(gate);
    return [held, inner](A... args) { return throughGate<R, A...>(held, inner, std::move(args)...); };
}

// Serves the dialogs, where there is no real function to call behind the gate. The answer is fixed
// beforehand and kept in the coroutine's own frame.
template <typename R> QCoro::Task<R> afterGate(QPointer<Gate> gate, R value)
{
    co_await gate->wait();
    co_return value;
}

// An answer that does not wait at a gate, for the questions that are not under test in a run.
template <typename R> QCoro::Task<R> now(R value)
{
    co_return value;
}

// Stores the result of a task that nobody else waits for. The optional stays empty until the task
// ends, which separates "not finished" from false, and the shared pointer keeps the place alive
// for whichever side is done last.
QCoro::Task<> keepResult(QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> result)
{
    *result = co_await std::move(task);
}

// One value for each await of the page that a run can hold. A new value needs a data row, a fake
// in the first switch and, unless it is reached by loading, a trigger in the second.
enum class Await {
    defaults,
    accountLookup,
    details,
    settings,
    linkedInvoice,
    issueDialog,
    paidHistoricalQuestion,
    limitEvaluation,
    saveTransaction,
    clientForm,
    catalogPicker,
    datePicker,
};

// True for the awaits that opening the page reaches by itself. With the gate closed the load
// cannot finish, so in these cases the test must not ask for a loaded page.
bool duringLoad(Await await)
{
    return await == Await::defaults || await == Await::accountLookup || await == Await::details ||
           await == Await::settings || await == Await::linkedInvoice;
}

} // namespace

class InvoiceEditorStillShownTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row, so every case has a workspace of its own and the counts and
    // totals below come from that case alone.
    void init() { m_fixture = std::make_unique<EditorFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void aClosedPageIsLeftAlone_data()
    {
        // The enum travels as an int, which QTest can store without a metatype declaration, and is
        // cast back at the start of the test.
        QTest::addColumn<int>("await");
        QTest::newRow("defaults") << int(Await::defaults);
        QTest::newRow("account lookup") << int(Await::accountLookup);
        QTest::newRow("details") << int(Await::details);
        QTest::newRow("settings") << int(Await::settings);
        QTest::newRow("linked invoice") << int(Await::linkedInvoice);
        QTest::newRow("issue dialog") << int(Await::issueDialog);
        QTest::newRow("paid historical question") << int(Await::paidHistoricalQuestion);
        QTest::newRow("limit evaluation") << int(Await::limitEvaluation);
        QTest::newRow("save transaction") << int(Await::saveTransaction);
        QTest::newRow("client form") << int(Await::clientForm);
        QTest::newRow("catalog picker") << int(Await::catalogPicker);
        QTest::newRow("date picker") << int(Await::datePicker);
    }
    void aClosedPageIsLeftAlone()
    {
        QFETCH(int, await);
        const Await held = Await(await);
        // A stored pro-forma reads its details, the settings and the invoice made from it.
        const bool stored = held == Await::details || held == Await::settings || held == Await::linkedInvoice;
        // Zero stands for "no stored document"; the check below relies on real ids being positive.
        const qint64 proforma = stored ? storeDraft(*m_fixture, InvoiceDocumentKind::proforma) : 0;
        if (stored)
            QVERIFY(proforma > 0);
        // A stored, paid historical invoice asks before its edits are saved.
        const bool historical = held == Await::paidHistoricalQuestion;
        const qint64 paidHistorical = historical ? storeDraft(*m_fixture) : 0;
        if (historical) {
            QVERIFY(paidHistorical > 0);
            // Sets the paid, historical and locked state directly in the table, on top of an
            // ordinary stored draft. The page then reads it like any other stored invoice.
            m_fixture->execute(
                QStringLiteral("UPDATE invoices SET status = 'paid', is_historical = 1, display_number = "
                               "'3/2024', invoice_year = 2024, is_locked = 1 WHERE id = ?"),
                {database::sqlInteger(paidHistorical)});
        }

        // Declared before the host, so it is destroyed after it, and the page never outlives the
        // gate that holds it.
        Gate gate;
        InvoiceEditorBackend backend = InvoiceEditorBackend::fromContainer(&m_fixture->workspace.container());
        InvoiceEditorDialogs dialogs = InvoiceEditorDialogs::standard();
        // Yes is the default answer, so that a run holding the limit evaluation or the save gets
        // past the earlier question. The cases about the question itself replace it.
        dialogs.confirm = [](QWidget *, QString, QString, QString, QString) { return now(true); };
        // Replaces just the one function under test. The others stay as they are, so the page gets
        // to the held await on its usual way.
        switch (held) {
        case Await::defaults:
            backend.defaults = gated(&gate, backend.defaults);
            break;
        case Await::accountLookup:
            backend.findAccount = gated(&gate, backend.findAccount);
            break;
        case Await::details:
            backend.details = gated(&gate, backend.details);
            break;
        case Await::settings:
            backend.settings = gated(&gate, backend.settings);
            break;
        case Await::linkedInvoice:
            backend.linkedInvoice = gated(&gate, backend.linkedInvoice);
            break;
        // Both cases hold the same confirmation function. Which question it stands for follows
        // from the document opened and the button pressed further down.
        case Await::issueDialog:
        case Await::paidHistoricalQuestion: {
            QPointer<Gate> g(&gate);
            dialogs.confirm = [g](QWidget *, QString, QString, QString, QString) { return afterGate(g, true); };
            break;
        }
        case Await::limitEvaluation:
            backend.evaluateLimits = gated(&gate, backend.evaluateLimits);
            break;
        case Await::saveTransaction:
            backend.save = gated(&gate, backend.save);
            break;
        // The dialogs in this and the next two cases answer with a value and not with "cancelled".
        // A page that carried on after closing would then have something to apply, and the checks
        // could notice it.
        case Await::clientForm: {
            QPointer<Gate> g(&gate);
            database::Client added;
            added.id = m_fixture->clientId;
            added.name = QStringLiteral("Klijent d.o.o.");
            dialogs.addClient = [g, added](QWidget *, InvoiceMarket) {
                return afterGate(g, std::optional<database::Client>(added));
            };
            break;
        }
        case Await::catalogPicker: {
            QPointer<Gate> g(&gate);
            database::CatalogItem item;
            item.id = 1;
            item.kind = QStringLiteral("service");
            item.name = QStringLiteral("Održavanje");
            item.priceMinor = 5000;
            item.currency = QStringLiteral("RSD");
            dialogs.pickCatalogItem = [g, item](QWidget *, QString) {
                return afterGate(g, std::optional<database::CatalogItem>(item));
            };
            break;
        }
        case Await::datePicker: {
            QPointer<Gate> g(&gate);
            dialogs.pickDate = [g](QWidget *, korvik::forms::DatePickerRequest) {
                return afterGate(g, std::optional<QDate>(QDate(2024, 3, 1)));
            };
            break;
        }
        }

        // The plain page lies under the editor, so that `pop` has a page to return to; at the end
        // the depth must be back to 1.
        ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
        const InvoiceEditorInputs inputs = stored       ? storedDocument(proforma)
                                           : historical ? storedDocument(paidHistorical)
                                                        : editorKind(InvoiceDocumentKind::invoice);
        // The last argument is false for the awaits of the load, because the page cannot become
        // ready while the gate is closed.
        InvoiceEditorPage *page = openEditorWith(host, inputs, backend, dialogs, !duringLoad(held));
        QVERIFY(page);
        // Filled by the save case only; it stays empty in all others.
        auto saved = std::make_shared<std::optional<bool>>();
        // Brings an opened page to the held await. The cases of the load need no step here, since
        // opening was enough.
        switch (held) {
        case Await::issueDialog:
        case Await::limitEvaluation:
            fillLeast(host, m_fixture->clientId);
            pressButton(host, names::primaryButton);
            break;
        case Await::paidHistoricalQuestion:
            // Changes the stored invoice first, so that there is an edit for the question to be
            // about.
            typePrice(host, 1, QStringLiteral("900"));
            pressButton(host, names::primaryButton);
            break;
        case Await::saveTransaction:
            fillLeast(host, m_fixture->clientId);
            // Calls `save` directly and not through the button, because the test needs the value
            // it returns.
            korvik::app::startTask(keepResult(page->save(true, false), saved));
            break;
        case Await::clientForm:
            korvik::app::startTask(page->addClient());
            break;
        case Await::catalogPicker:
            korvik::app::startTask(page->chooseCatalogItem());
            break;
        case Await::datePicker:
            korvik::app::startTask(page->pickDate(InvoiceEditorDateKind::issue));
            break;
        default:
            break;
        }
        // Without this the test could close the page before the await was reached and pass without
        // having tried anything.
        QTRY_VERIFY(gate.waiting > 0);

        const qint64 invoices = m_fixture->count(QStringLiteral("invoices"));
        // Joins total, status and time of change of the invoices into one text. An invoice
        // rewritten in place leaves the count as it was but changes this text.
        const QString before = m_fixture
                                   ->rows(QStringLiteral("SELECT group_concat(total_amount_minor || status || "
                                                         "updated_at) AS s FROM invoices"))
                                   .first()
                                   .text(QStringLiteral("s"))
                                   .value_or(QString());
        const qint64 catalog = m_fixture->count(QStringLiteral("catalog_items"));
        const QString notice = host.notice();
        // These pointers turn null when their objects are deleted, which is how the test knows
        // that the page is gone and not merely hidden.
        QPointer<InvoiceEditorPage> alive(page);
        QPointer<InvoiceEditorPageState> state(page->state());
        QVERIFY(host.navigator()->pop());
        // The gate may open only after the deletion; opened earlier, the coroutines would resume
        // on a living page and show nothing. The wait allows for a deletion that happens in a
        // later turn of the event loop.
        QTRY_VERIFY(!alive);
        QVERIFY(!state);

        gate.open();
        // Equal counts mean that every call held at the gate has resumed, including any that came
        // while it was closed.
        QTRY_COMPARE(gate.passed, gate.waiting);
        // Turns for what comes after the fake: the rest of the page's coroutine.
        QTest::qWait(100);
        // A notice shown after closing would land on the page below, so the host's text must be
        // the one noted before `pop`.
        QCOMPARE(host.notice(), notice);
        QCOMPARE(host.depth(), 1);
        QCOMPARE(m_fixture->count(QStringLiteral("catalog_items")), catalog);
        // The save is the one case where a write is expected. The two results belong together: the
        // invoice is stored as sent, yet the caller gets false, as there is no page left to carry
        // on.
        if (held == Await::saveTransaction) {
            QTRY_VERIFY(saved->has_value());
            QCOMPARE(**saved, false);
            // The transaction itself went through: it was under way when the page closed.
            QCOMPARE(m_fixture->rows(QStringLiteral("SELECT status FROM invoices"))
                         .first()
                         .requireText(QStringLiteral("status")),
                     QStringLiteral("sent"));
        } else {
            // In all other cases closing the page ends the matter: no invoice is added and none is
            // altered, even though the fakes answered with yes or with a value.
            QCOMPARE(m_fixture->count(QStringLiteral("invoices")), invoices);
            QCOMPARE(m_fixture
                         ->rows(QStringLiteral("SELECT group_concat(total_amount_minor || status || updated_at) "
                                               "AS s FROM invoices"))
                         .first()
                         .text(QStringLiteral("s"))
                         .value_or(QString()),
                     before);
        }
    }

private:
    std::unique_ptr<EditorFixture> m_fixture;
};

KORVIK_TEST_MAIN(InvoiceEditorStillShownTest)
#include "invoice_editor_still_shown_test.moc"
