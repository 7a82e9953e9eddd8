/*
 * Tests the invoice editor's recovery slot, the on-disk copy of unsaved input. Each test pushes
 * editor pages into a ScreenHost window, changes fields, then compares the page state with the
 * slot's JSON, its files, the page notice and the diagnostics lines. A slot is addressed by a
 * document key and a context such as "invoice:domestic" or "historical", so a page meets a draft
 * only where both match. Checkpoints come on a timer: a write is awaited with the QTRY macros,
 * while the absence of one is shown by letting several intervals pass. The form has to be shown
 * before a test types into it.
 */
#include "diagnostics_lines.h"
#include "recovery_support.h"
#include "test_main.h"

#include "core/diagnostics/navigation_diagnostics.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::Json;
using korvik::testsupport::ScreenHost;
using korvik::testsupport::waitForTask;

namespace {

// The page beneath the editor, so that popping the editor has somewhere to return to. It is passed
// to ScreenHost as a function, not as a finished widget.
QWidget *rootPage()
{
    return new QLabel(QStringLiteral("Fakture"));
}

// Sets no invoiceId, so the editor opens a new document and its draft goes under the key "new".
// The defaults correspond to the context "invoice:domestic".
InvoiceEditorInputs newInvoice(InvoiceMarket market = InvoiceMarket::domestic,
                               InvoiceDocumentKind kind = InvoiceDocumentKind::invoice)
{
    InvoiceEditorInputs inputs;
    inputs.market = market;
    inputs.documentKind = kind;
    return inputs;
}

// A historical entry as the editor's historical part hands it in: its own three values.
struct HistoricalPart
{
    // Number, paid flag and payment date, in that order. The read hook returns them and the apply
    // hook overwrites them.
    InvoiceHistoricalRecoveryValues values{QStringLiteral("7/2024"), false, std::nullopt};
    // Stays empty until a restore calls the apply hook, so a test can tell restored values from
    // the starting ones.
    std::optional<InvoiceHistoricalRecoveryValues> applied;
};

// Builds the setup callback for pushEditor. With these hooks set, the page's draft is found in the
// "historical" slot instead of the one for its market and kind. The hooks hold the part by
// shared_ptr, so it lives as long as the page can call them.
std::function<void(InvoiceEditorPage *)> historical(const std::shared_ptr<HistoricalPart> &part)
{
    return [part](InvoiceEditorPage *page) {
        InvoiceEditorPageState::HistoricalRecovery hooks;
        // Reads the part at the time of the call, so a checkpoint after a restore stores the
        // restored values and not those from setup.
        hooks.read = [part] { return part->values; };
        hooks.apply = [part](const InvoiceHistoricalRecoveryValues &values) {
            part->values = values;
            part->applied = values;
        };
        page->state()->setHistoricalRecovery(std::move(hooks));
    };
}

// Takes the QPointer itself, so a page deleted during the wait reads as null instead of dangling.
// Tests that expect the recovery question answer it before they call this.
void waitForForm(const QPointer<InvoiceEditorPage> &page)
{
    QVERIFY(page);
    QTRY_VERIFY(formShown(page));
}

// Backspace by backspace, as the user takes the text away (clear() is no user edit).
void erasePrice(const ScreenHost &host, int row)
{
    auto *price = inRow<QLineEdit>(host, row, names::itemPrice);
    QVERIFY(price);
    price->setFocus();
    // Backspace removes the character left of the cursor. From the end, "250" is gone after three
    // presses; from anywhere else the loop below would not finish, because the text to the right
    // would stay.
    QTest::keyClick(price, Qt::Key_End);
    while (!price->text().isEmpty())
        QTest::keyClick(price, Qt::Key_Backspace);
}

void typeDescriptionAndPrice(const ScreenHost &host, const QString &description, const QString &price)
{
    typeDescription(host, 1, description);
    typePrice(host, 1, price);
}

} // namespace

class InvoiceEditorRecoveryTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<EditorFixture> m_fixture;
    // One log folder for the whole run. Lines from earlier tests stay in it, so tests compare
    // countLines() with a count taken beforehand, not with a fixed number.
    QTemporaryDir m_logs;

    // Built from the current fixture's container, so it is valid only between init() and
    // cleanup(). The caller gets its own object and may replace members such as save in it.
    InvoiceEditorBackend backend() const
    {
        return InvoiceEditorBackend::fromContainer(&m_fixture->workspace.container());
    }

private Q_SLOTS:
    // Runs once, before the first init(), so the log is already open when the first fixture signs
    // in.
    void initTestCase() { korvik::diagnostics::NavigationDiagnostics::instance().initializeIn(m_logs.path()); }
    // Qt Test calls init() and cleanup() around each data row too, so the rows of one test share
    // neither a workspace nor a draft.
    void init()
    {
        m_fixture = std::make_unique<EditorFixture>();
        signIn(*m_fixture);
    }
    void cleanup()
    {
        // A test's ScreenHost is a local that points into this fixture's container, and it is
        // destroyed when the test function returns, before this reset. Closing a page can still
        // write a last checkpoint, which is why the folder is removed only now.
        m_fixture.reset();
        // Each test starts without the slots of the one before (the support folder is the
        // process's, not the fixture's).
        QDir(korvik::platform::StandardKnownFolders().applicationSupport() + QStringLiteral("/invoice-recovery"))
            .removeRecursively();
    }

    void undoingEveryChangeClearsTheSlotExceptForAHistoricalEntry_data()
    {
        QTest::addColumn<bool>("historicalEntry");
        QTest::newRow("new domestic invoice") << false;
        QTest::newRow("historical entry") << true;
    }
    // Input that is back at its starting point makes an ordinary slot pointless, so the next tick
    // clears it. A historical entry keeps its slot, because no other place holds its draft.
    void undoingEveryChangeClearsTheSlotExceptForAHistoricalEntry()
    {
        QFETCH(bool, historicalEntry);
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        const auto part = std::make_shared<HistoricalPart>();
        // Without a historical part the nullptr becomes an empty std::function, so the page gets
        // no recovery hooks.
        const QPointer<InvoiceEditorPage> page =
            pushEditor(host, backend(), newInvoice(), historicalEntry ? historical(part) : nullptr);
        waitForForm(page);
        const RecoverySlot slot =
            slotOf(*m_fixture, QStringLiteral("new"),
                   historicalEntry ? QStringLiteral("historical") : QStringLiteral("invoice:domestic"));
        typePrice(host, 1, QStringLiteral("250"));
        // The slot has to be filled before the price is erased; otherwise an empty slot at the end
        // would prove nothing.
        QTRY_VERIFY(storedState(slot).has_value());
        QCOMPARE(storedState(slot)->at("items").at(0).at("price").get<std::string>(), std::string("250"));

        erasePrice(host, 1);
        // The empty price equals the one the form opened with, so the page counts as unchanged
        // although the user did type.
        QTRY_VERIFY(!page->state()->hasUnsavedChanges());
        if (historicalEntry) {
            // Nothing signals that a slot was left alone, so three intervals pass to give a tick
            // the chance to clear it.
            QTest::qWait(3 * InvoiceEditorRecovery::checkpointIntervalMs);
            QVERIFY(storedState(slot).has_value());
        } else {
            // One tick, with room for a loaded machine.
            QTRY_VERIFY_WITH_TIMEOUT(!storedState(slot).has_value(), 4 * InvoiceEditorRecovery::checkpointIntervalMs);
        }
    }

    void aHistoricalEntryClosedWithoutChangesKeepsItsSlot()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        const auto part = std::make_shared<HistoricalPart>();
        QPointer<InvoiceEditorPage> page = pushEditor(host, backend(), newInvoice(), historical(part));
        waitForForm(page);
        typeDescriptionAndPrice(host, QStringLiteral("Stari posao"), QStringLiteral("900"));
        // The save below works from the page state, so the typed price has to arrive there first.
        QTRY_COMPARE(page->state()->items().first()->price(), QStringLiteral("900"));
        // "Sačuvaj kao nacrt" of a historical entry: its draft lives only in the slot.
        page->recovery()->saveHistoricalDraft();
        // The historical save makes the present input the new starting point. That lets maybePop()
        // below close the page without the leave question.
        QVERIFY(!page->state()->hasUnsavedChanges());
        const RecoverySlot slot = slotOf(*m_fixture, QStringLiteral("new"), QStringLiteral("historical"));
        const QStringList before = slotFiles(slot);
        host.navigator()->maybePop();
        QTRY_VERIFY(!page);
        QCOMPARE(slotFiles(slot), before);

        // "Unesi postojeću" later offers it again.
        page = pushEditor(host, backend(), newInvoice(), historical(std::make_shared<HistoricalPart>()));
        // The new page has its own fresh HistoricalPart, so the question can come only from what
        // is on disk.
        QTRY_VERIFY(recoveryDialogShown(host));
        QVERIFY(windowTexts(host.window()).contains(resumeQuestion));
    }

    // The earlier format uses other key names: "type" for "invoiceType", "turnoverKind" for
    // "turnover", "discount" for "simpleDiscount". Its "note" is the text and its "notes" the list
    // of chosen notes, which are now "notes" and "selectedNotes". It has no keys for market,
    // currency or catalog, so a restore has to manage without them.
    void aHistoricalDraftOfTheEarlierFormatRestoresWithEveryTickOff()
    {
        Json item = Json::object();
        // The description is JSON inside a JSON string: a list of text runs with their formatting.
        // After the restore its plain text has to read "Konsultacije".
        item["description"] = R"([{"text":"Konsultacije","bold":true,"italic":false,"underline":false}])";
        item["kind"] = "goods";
        item["quantity"] = "2";
        item["unit"] = "sat";
        item["price"] = "1500";
        item["discount"] = "0";
        Json earlier = Json::object();
        earlier["number"] = "12/2023";
        earlier["paid"] = true;
        // Payment is stored as midnight of the day. Only the date part comes back, as 20 December
        // 2023.
        earlier["payment"] = "2023-12-20T00:00:00.000";
        earlier["client"] = m_fixture->clientId;
        earlier["type"] = "detailed";
        earlier["turnoverKind"] = "goods";
        earlier["discount"] = "5";
        earlier["note"] = "Stara napomena";
        earlier["notes"] = Json::array({"t2"});
        earlier["items"] = Json::array({item});
        // Written before the page is pushed, because the page looks for a stored draft as it
        // opens.
        slotOf(*m_fixture, QStringLiteral("new"), QStringLiteral("historical")).write(earlier, std::nullopt);

        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        const auto part = std::make_shared<HistoricalPart>();
        const QPointer<InvoiceEditorPage> page = pushEditor(host, backend(), newInvoice(), historical(part));
        answer(host, QStringLiteral("invoiceRecoveryDialog-resume"));
        waitForForm(page);
        const InvoiceEditorFields &f = page->state()->fields();
        QCOMPARE(f.invoiceType, InvoiceType(InvoiceType::detailed));
        QCOMPARE(f.turnoverKind, InvoiceTurnoverKind(InvoiceTurnoverKind::goods));
        QCOMPARE(f.discountText, QStringLiteral("5"));
        QCOMPARE(f.notesText, QStringLiteral("Stara napomena"));
        QCOMPARE(f.selectedNotes, QStringList{QStringLiteral("t2")});
        QCOMPARE(f.clientId, std::optional<qint64>(m_fixture->clientId));
        const QList<InvoiceItemFields *> rows = page->state()->items();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->description()->text(), QStringLiteral("Konsultacije"));
        QCOMPARE(rows.first()->quantity(), QStringLiteral("2"));
        QCOMPARE(rows.first()->unit(), QStringLiteral("sat"));
        // The stored item has no "catalog" key, and the missing key has to read as an unticked
        // box.
        QVERIFY(!rows.first()->catalog());
        // The number, paid flag and date belong to the historical part and not to the page's own
        // fields, so they have to arrive through the apply hook. The part started with "7/2024"
        // and unpaid, which rules out leftovers.
        QVERIFY(part->applied.has_value());
        QCOMPARE(part->applied->number, QStringLiteral("12/2023"));
        QVERIFY(part->applied->paid);
        QCOMPARE(part->applied->paidOn, std::optional<QDate>(QDate(2023, 12, 20)));
        QCOMPARE(noticeOf(page), QString());
    }

    // A state with one unreadable value is refused as a whole: the valid price "777" beside the
    // unknown market must not reach the form either. The editor then runs without recovery and
    // leaves the stored draft as it was.
    void anUnknownMarketNameKeepsTheLoadedInput()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        QPointer<InvoiceEditorPage> page = pushEditor(host, backend(), newInvoice());
        waitForForm(page);
        // Starts from a state the editor produced itself, so the market name is the only thing in
        // it that cannot be read.
        Json state = page->state()->recoveryState();
        host.navigator()->maybePop();
        QTRY_VERIFY(!page);
        state["market"] = "lunar";
        state["items"][0]["price"] = "777";
        RecoverySlot slot = slotOf(*m_fixture);
        slot.write(state, std::nullopt);
        // Compared again at the end, to show that the refused draft was neither cleared nor
        // overwritten.
        const QStringList written = slotFiles(slot);
        const int errors = countLines(QStringLiteral("draft.storage_error"));

        page = pushEditor(host, backend(), newInvoice());
        answer(host, QStringLiteral("invoiceRecoveryDialog-resume"));
        waitForForm(page);
        QCOMPARE(noticeOf(page), QStringLiteral("Automatski oporavak nije dostupan. Sačuvajte nacrt pre izlaska."));
        QTRY_VERIFY(windowTexts(host.window())
                        .contains(QStringLiteral("Automatski oporavak nije dostupan. Sačuvajte nacrt pre izlaska.")));
        QCOMPARE(page->state()->items().first()->price(), QString());
        QCOMPARE(page->state()->fields().market, InvoiceMarket(InvoiceMarket::domestic));
        // The refused draft must not mark the page as changed, or leaving it would raise a
        // question about input the user never saw.
        QVERIFY(!page->state()->hasUnsavedChanges());
        QCOMPARE(countLines(QStringLiteral("draft.storage_error")), errors + 1);
        // Nothing is written for this screen, typing included.
        typePrice(host, 1, QStringLiteral("5"));
        QTest::qWait(2 * InvoiceEditorRecovery::checkpointIntervalMs);
        QCOMPARE(slotFiles(slot), written);
    }

    // The order of the chosen notes is part of the input. Going from [t1, t2] through [t2] to [t2,
    // t1] ends with the same two notes but a different fingerprint, so the change counts as
    // unsaved and gets written.
    void reselectingANoteChangesTheFingerprint()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        const QPointer<InvoiceEditorPage> page = pushEditor(host, backend(), newInvoice());
        waitForForm(page);
        InvoiceEditorPageState &state = *page->state();
        // A new form already has t1 selected, so the steps below start from one note and not from
        // none.
        QCOMPARE(state.fields().selectedNotes, QStringList{QStringLiteral("t1")});
        state.set(&InvoiceEditorFields::selectedNotes, QStringList{QStringLiteral("t1"), QStringLiteral("t2")});
        const QString bothInOrder = state.fingerprint();
        const InvoiceContent content = state.content();
        // Deselecting t1 and selecting it again puts it last.
        state.set(&InvoiceEditorFields::selectedNotes, QStringList{QStringLiteral("t2")});
        state.set(&InvoiceEditorFields::selectedNotes, QStringList{QStringLiteral("t2"), QStringLiteral("t1")});
        QVERIFY(state.fingerprint() != bothInOrder);
        QVERIFY(state.hasUnsavedChanges());
        QCOMPARE(compact(state.recoveryState().at("selectedNotes")), QStringLiteral(R"(["t2","t1"])"));
        QVERIFY(content.note.has_value());
    }

    // The fingerprint is the compact text of this JSON, as the last check shows, so the order of
    // the keys is part of it. Moving or renaming a key changes the fingerprint of unchanged input.
    void theStateKeepsThePartsKeyOrder()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        const auto part = std::make_shared<HistoricalPart>();
        const QPointer<InvoiceEditorPage> page = pushEditor(host, backend(), newInvoice(), historical(part));
        waitForForm(page);
        QStringList keys;
        const Json state = page->state()->recoveryState();
        for (auto entry = state.begin(); entry != state.end(); ++entry)
            keys << QString::fromStdString(entry.key());
        QCOMPARE(
            keys.join(QLatin1Char(',')),
            QStringLiteral("number,paid,payment,client,sourceProforma,advances,issue,supply,validUntil,invoiceType,"
                           "turnover,simpleDiscount,fixedMode,fixedDiscount,market,language,currency,terms,"
                           "manualDueDate,place,person,account,iban,swift,bank,rate,rateDate,rateSource,annual,"
                           "rolling,taxCategory,taxReason,notes,selectedNotes,items"));
        QStringList itemKeys;
        const Json &item = state.at("items").at(0);
        for (auto entry = item.begin(); entry != item.end(); ++entry)
            itemKeys << QString::fromStdString(entry.key());
        QCOMPARE(itemKeys.join(QLatin1Char(',')),
                 QStringLiteral("description,kind,quantity,unit,price,discount,catalog"));
        // Dates are written as midnight with milliseconds and no zone: 5 March 2024 becomes
        // "2024-03-05T00:00:00.000". A new invoice is issued today.
        QCOMPARE(QString::fromStdString(state.at("issue").get<std::string>()),
                 QDate::currentDate().toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"));
        QCOMPARE(QString::fromStdString(state.at("language").get<std::string>()), QStringLiteral("serbian"));
        QCOMPARE(page->state()->fingerprint(), compact(state));
    }

    void aCheckpointIntoAnUnwritableSlotShowsTheNoticeAndALaterWriteKeepsIt()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        const QPointer<InvoiceEditorPage> page = pushEditor(host, backend(), newInvoice());
        waitForForm(page);
        const RecoverySlot slot = slotOf(*m_fixture);
        const int errors = countLines(QStringLiteral("draft.storage_error"));
        // Blocked before the typing, so the very first checkpoint fails and the slot stays empty.
        blockWrites(slot);
        typePrice(host, 1, QStringLiteral("300"));
        QTRY_COMPARE(noticeOf(page), QStringLiteral("Automatski oporavak nije sačuvan. Sačuvajte nacrt pre izlaska."));
        QTRY_VERIFY(windowTexts(host.window())
                        .contains(QStringLiteral("Automatski oporavak nije sačuvan. Sačuvajte nacrt pre izlaska.")));
        // Compared with "greater than", because the number of ticks that fail before this line
        // depends on timing.
        QVERIFY(countLines(QStringLiteral("draft.storage_error")) > errors);
        QVERIFY(!storedState(slot));

        allowWrites(slot);
        // Nothing is typed after the block is lifted. The write comes from a later tick, so a
        // failed checkpoint must not be remembered as written.
        QTRY_VERIFY(storedState(slot).has_value());
        QCOMPARE(storedState(slot)->at("items").at(0).at("price").get<std::string>(), std::string("300"));
        // One more interval after the successful write, to show that the success does not take the
        // notice away.
        QTest::qWait(InvoiceEditorRecovery::checkpointIntervalMs);
        QCOMPARE(noticeOf(page), QStringLiteral("Automatski oporavak nije sačuvan. Sačuvajte nacrt pre izlaska."));
    }

    void anIdleEditorLeavesTheSlotFilesAlone()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        const QPointer<InvoiceEditorPage> page = pushEditor(host, backend(), newInvoice());
        waitForForm(page);
        const RecoverySlot slot = slotOf(*m_fixture);
        // Two intervals are enough for a tick to write, if an unchanged form were written at all.
        QTest::qWait(2 * InvoiceEditorRecovery::checkpointIntervalMs);
        // A fresh editor over an empty slot writes nothing at all.
        QCOMPARE(slotFiles(slot), QStringList());
        typePrice(host, 1, QStringLiteral("410"));
        QTRY_VERIFY(storedState(slot).has_value());
        const QStringList written = slotFiles(slot);
        // The log is a second witness beside the files: a checkpoint adds a line even if it writes
        // the same content again.
        const int checkpoints = countLines(QStringLiteral("draft.checkpoint|reason=local_sidecar"));
        QTest::qWait(4 * InvoiceEditorRecovery::checkpointIntervalMs);
        QCOMPARE(slotFiles(slot), written);
        QCOMPARE(countLines(QStringLiteral("draft.checkpoint|reason=local_sidecar")), checkpoints);
    }

    // Checkpoints are counted from one baseline through the whole test: +1 after "120", +2 after
    // "130" and +3 after the client and description. An extra write anywhere therefore shows up in
    // a later comparison.
    void eachEventIsRecordedOnceWithItsReason()
    {
        const QString checkpoint = QStringLiteral("draft.checkpoint|reason=local_sidecar");
        const QString discard = QStringLiteral("draft.discard|reason=explicit_user_choice");
        const QString recovered = QStringLiteral("draft.recovered|reason=user_resume");
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        QPointer<InvoiceEditorPage> page = pushEditor(host, backend(), newInvoice());
        waitForForm(page);
        const RecoverySlot slot = slotOf(*m_fixture);
        const int checkpoints = countLines(checkpoint);
        typePrice(host, 1, QStringLiteral("120"));
        QTRY_COMPARE(countLines(checkpoint), checkpoints + 1);
        // The ticks in this wait find input that is already written, so the count must stay at +1.
        QTest::qWait(2 * InvoiceEditorRecovery::checkpointIntervalMs);
        QCOMPARE(countLines(checkpoint), checkpoints + 1);

        // Leaving the page and discarding: the slot goes, "draft.discard" once.
        const int discards = countLines(discard);
        // False means the page stayed open: with unsaved changes the leave guard asks first, and
        // the answer below decides.
        QVERIFY(!host.navigator()->maybePop());
        answer(host, QStringLiteral("draftLeaveDiscard"));
        QTRY_VERIFY(!page);
        QCOMPARE(countLines(discard), discards + 1);
        QVERIFY(!storedState(slot));

        // A stored draft resumed: "draft.recovered" once.
        page = pushEditor(host, backend(), newInvoice());
        waitForForm(page);
        typePrice(host, 1, QStringLiteral("130"));
        // Waits for the checkpoint before the page closes. The closing page then has nothing newer
        // to write, which keeps the count at +2 until the check after the resume.
        QTRY_COMPARE(countLines(checkpoint), checkpoints + 2);
        // Unlike maybePop(), pop() does not ask the leave guard, so the page closes with unsaved
        // input and "130" stays in the slot.
        QVERIFY(host.navigator()->pop());
        QTRY_VERIFY(!page);
        const int recoveries = countLines(recovered);
        page = pushEditor(host, backend(), newInvoice());
        answer(host, QStringLiteral("invoiceRecoveryDialog-resume"));
        waitForForm(page);
        QCOMPARE(page->state()->items().first()->price(), QStringLiteral("130"));
        QCOMPARE(countLines(recovered), recoveries + 1);
        // Resumed input counts as changed at once; it was written already, so no new checkpoint.
        QVERIFY(page->state()->hasUnsavedChanges());
        QTest::qWait(2 * InvoiceEditorRecovery::checkpointIntervalMs);
        QCOMPARE(countLines(checkpoint), checkpoints + 2);

        // A save whose slot cannot be cleared reports success with the cleanup note, and
        // "draft.cleanup_error" once.
        const int cleanups = countLines(QStringLiteral("draft.cleanup_error"));
        chooseClient(host, m_fixture->clientId);
        typeDescription(host, 1, QStringLiteral("Usluga"));
        // The slot must hold this checkpoint before writes are blocked, so that the save finds a
        // record it cannot remove.
        QTRY_COMPARE(countLines(checkpoint), checkpoints + 3);
        blockWrites(slot);
        auto *draft = editorWidget<QPushButton>(host, names::saveDraftButton);
        QVERIFY(draft);
        draft->click();
        QTRY_COMPARE(host.notice(),
                     QStringLiteral("Nacrt je sačuvan.\nDokument je sačuvan, ali stari zapis za oporavak "
                                    "nije uklonjen. Ako bude ponuđen pri ponovnom otvaranju, odbacite ga."));
        // The document itself was stored, so the failed clearing is logged as an event of its own
        // and the user still reads the success message first.
        QCOMPARE(countLines(QStringLiteral("draft.cleanup_error")), cleanups + 1);
        // Lifted before the test ends, since the slot folder belongs to the process and outlives
        // this fixture.
        allowWrites(slot);
    }

    // A save that commits after its page closed: the slot is cleared all the same, and the
    // next new document offers nothing (the trader would re-create a stored invoice).
    void aSaveCommittingAfterThePageClosedClearsTheSlot()
    {
        // Holds the save open: the future stays unfinished until gate->finish(), so the test
        // decides when the commit happens.
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        InvoiceEditorBackend held = backend();
        // Copied before save is replaced. Calling held.save from inside the new function would
        // call that function again.
        const auto inner = held.save;
        held.save = [gate, inner](InvoiceEditorSaveJob job) -> QCoro::Task<qint64> {
            // Copies in the frame: the closure goes with the page, and this save outlives it.
            const auto waitFor = gate;
            const auto commit = inner;
            QFuture<void> open = waitFor->future();
            // The save is suspended here while the page closes. The job is moved on only
            // afterwards, so nothing is stored before the gate opens.
            co_await open;
            co_return co_await commit(std::move(job));
        };
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        QPointer<InvoiceEditorPage> page = pushEditor(host, held, newInvoice());
        waitForForm(page);
        chooseClient(host, m_fixture->clientId);
        typeDescriptionAndPrice(host, QStringLiteral("Izrada sajta"), QStringLiteral("1500"));
        QTRY_COMPARE(page->state()->items().first()->price(), QStringLiteral("1500"));
        auto *draft = editorWidget<QPushButton>(host, names::saveDraftButton);
        draft->click();
        // The gate keeps this flag set, so the pop below surely falls in the middle of a save.
        QTRY_VERIFY(page->state()->fields().saving);
        // The leave guard stands aside while a save runs.
        host.navigator()->maybePop();
        QTRY_VERIFY(!page);
        const RecoverySlot slot = slotOf(*m_fixture);
        QVERIFY2(storedState(slot).has_value(), "the disposal checkpoint keeps the unsaved input");

        gate->finish();
        // A fresh fixture has no invoices, so a count of 1 is this save. The slot is checked after
        // it, because it may be cleared only once the document is stored.
        QTRY_COMPARE(m_fixture->count(QStringLiteral("invoices")), 1);
        QTRY_VERIFY(!storedState(slot).has_value());

        page = pushEditor(host, backend(), newInvoice());
        waitForForm(page);
        QVERIFY(!recoveryDialogShown(host));
        QCOMPARE(noticeOf(page), QString());
    }

    // One slot has one holder at a time. A second editor offers no draft and writes none, so it
    // cannot replace what the first one stored, and its user is told to save by hand.
    void aSecondEditorOfTheSameSlotRunsWithoutRecovery()
    {
        // Separate windows over the same container, so both editors are alive at once and address
        // the same slot.
        ScreenHost clients(&m_fixture->workspace.container(), rootPage);
        ScreenHost invoices(&m_fixture->workspace.container(), rootPage);
        const QPointer<InvoiceEditorPage> first = pushEditor(clients, backend(), newInvoice());
        waitForForm(first);
        typePrice(clients, 1, QStringLiteral("111"));
        const RecoverySlot slot = slotOf(*m_fixture);
        QTRY_VERIFY(storedState(slot).has_value());

        const QPointer<InvoiceEditorPage> second = pushEditor(invoices, backend(), newInvoice());
        waitForForm(second);
        QVERIFY(!recoveryDialogShown(invoices));
        QCOMPARE(noticeOf(second), QStringLiteral("Automatski oporavak nije dostupan. Sačuvajte nacrt pre izlaska."));
        QCOMPARE(second->state()->items().first()->price(), QString());
        const QStringList written = slotFiles(slot);
        typePrice(invoices, 1, QStringLiteral("222"));
        QTest::qWait(2 * InvoiceEditorRecovery::checkpointIntervalMs);
        QCOMPARE(slotFiles(slot), written);

        // The first closes (its last checkpoint stays); a third editor holds the slot.
        QVERIFY(clients.navigator()->pop());
        // The slot is free again only when the first page is really gone. The second editor is
        // still open but does not take it over.
        QTRY_VERIFY(!first);
        ScreenHost third(&m_fixture->workspace.container(), rootPage);
        const QPointer<InvoiceEditorPage> page = pushEditor(third, backend(), newInvoice());
        answer(third, QStringLiteral("invoiceRecoveryDialog-resume"));
        waitForForm(page);
        // "111" came from the first editor; the "222" typed into the second was not stored.
        QCOMPARE(page->state()->items().first()->price(), QStringLiteral("111"));
        QVERIFY(page->recovery()->isActive());
        typePrice(third, 1, QStringLiteral("333"));
        QTRY_COMPARE(QString::fromStdString(storedState(slot)->at("items").at(0).at("price").get<std::string>()),
                     QStringLiteral("333"));
    }

    // Each row differs from the stored domestic invoice in one respect, the market or the kind, so
    // each has to separate the slots by itself. The enums travel as int and are cast back in the
    // test.
    void otherKindsAndMarketsDoNotSeeTheDraft_data()
    {
        QTest::addColumn<int>("market");
        QTest::addColumn<int>("kind");
        QTest::newRow("foreign invoice") << int(InvoiceMarket::foreign) << int(InvoiceDocumentKind::invoice);
        QTest::newRow("domestic pro-forma") << int(InvoiceMarket::domestic) << int(InvoiceDocumentKind::proforma);
    }
    void otherKindsAndMarketsDoNotSeeTheDraft()
    {
        QFETCH(int, market);
        QFETCH(int, kind);
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        QPointer<InvoiceEditorPage> page = pushEditor(host, backend(), newInvoice());
        waitForForm(page);
        typePrice(host, 1, QStringLiteral("55"));
        QTRY_VERIFY(storedState(slotOf(*m_fixture)).has_value());
        // Closes without the leave question, so the draft stays in the slot for the next page to
        // find or miss.
        QVERIFY(host.navigator()->pop());
        QTRY_VERIFY(!page);
        page = pushEditor(host, backend(), newInvoice(InvoiceMarket::Value(market), InvoiceDocumentKind::Value(kind)));
        waitForForm(page);
        QVERIFY(!recoveryDialogShown(host));
        // A page without recovery would show no question either. Being active proves that this
        // page holds a slot of its own.
        QVERIFY(page->recovery()->isActive());
    }
};

// The class has Q_OBJECT inside a .cpp, so its moc output has to be included after it, as the next
// line does; without that its meta-object is undefined at link time.
KORVIK_TEST_MAIN(InvoiceEditorRecoveryTest)
#include "invoice_editor_recovery_test.moc"
