// Crash recovery with a killed process: a child runs the editor on this test's workspace,
// types, and is killed with SIGKILL; this process then opens the editor again.

#include "diagnostics_lines.h"
#include "recovery_support.h"
#include "test_main.h"

#include "app/shell/design_destinations.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "features/invoices/application/invoice_service.h"
#include "features/invoices/presentation/editor/historical_invoice_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QTemporaryDir>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::Json;
using korvik::testsupport::ScreenHost;
using korvik::testsupport::waitForTask;

namespace {

QWidget *rootPage()
{
    return new QLabel(QStringLiteral("Fakture"));
}

// Opens a screen by its shell action, so these tests reach the editor by the shell's own page
// factory rather than by building the page themselves. The lambda copies the action, so the
// builder stays valid even if it runs after this call has returned.
void openAction(ScreenHost &host, korvik::app::shell::DesignAction action)
{
    host.navigator()->pushRoute(korvik::app::navigation::RouteSpec::page(
        [action] { return korvik::app::shell::makeDesignActionPage(action); }));
}

// The child's run until `until` is on its output, then SIGKILL. Returns the "ready" line's
// fingerprint.
class Child
{
public:
    Child(const QString &root, const QString &logs, QStringList scenario)
    {
        // Forwards the child's standard error to this test's own output, so its messages can be
        // seen, while standard output stays on the pipe that waitFor() reads.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child takes the workspace root first, then its log folder, then the scenario name
        // with its arguments, such as "stored" followed by a document id.
        m_process.start(QStringLiteral(KORVIK_RECOVERY_EDITOR_CHILD), QStringList{root, logs} + scenario);
    }
    ~Child()
    {
        // Covers a path that leaves the scope without kill(), so that no child goes on writing to
        // the workspace. After a normal kill() the process is already NotRunning and nothing
        // happens here.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Reads lines until one starts with `prefix`; the rest of that line.
    std::optional<QString> waitFor(const QString &prefix)
    {
        // One clock covers the whole wait, so lines that don't match do not extend the 90 seconds.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 90000) {
            // Takes every buffered line before the state check below, so a line printed just
            // before the child exits is still found. Lines that don't match are dropped, so
            // callers must wait for prefixes in the order in which the child prints them.
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                // The prefix must be the whole line or be followed by a space: "ready {...}"
                // matches "ready" and gives "{...}", while "readyX" does not match. A bare "ready"
                // gives an empty string, which differs from the nullopt of a failed wait.
                if (line == prefix || line.startsWith(prefix + QLatin1Char(' ')))
                    return line.mid(prefix.size()).trimmed();
            }
            if (m_process.state() == QProcess::NotRunning)
                return std::nullopt;
            // No event loop runs here, so this call is what moves the child's output into the
            // buffer. The slices of 100 ms let the loop look at the clock and the process state
            // again.
            m_process.waitForReadyRead(100);
        }
        return std::nullopt;
    }

    void kill()
    {
        // SIGKILL: no handler, no flush, nothing of the editor's own shutdown runs.
        m_process.kill();
        // The exit status is final only once the process has ended, hence the wait first.
        // CrashExit then proves that the signal ended the child; one that had already left
        // normally would report NormalExit and fail the test.
        QVERIFY(m_process.waitForFinished(30000));
        QCOMPARE(m_process.exitStatus(), QProcess::CrashExit);
    }

private:
    QProcess m_process;
};

// Returns the "event" value of each log line in file order. A log that can't be opened gives an
// empty list, and a line that is not a JSON object gives an empty string, so a caller's contains()
// check simply fails.
QStringList childLog(const QString &folder)
{
    QFile file(folder + QStringLiteral("/diagnostics/navigation.jsonl"));
    QStringList events;
    if (!file.open(QIODevice::ReadOnly))
        return events;
    while (!file.atEnd())
        events << QJsonDocument::fromJson(file.readLine()).object().value(QLatin1StringView("event")).toString();
    return events;
}

} // namespace

// Each test gets a new workspace and child log folder, lets typeAndKill() leave a checkpoint
// behind, and then opens the editor in this process on the same workspace. The checks compare
// three things: the fingerprint the child printed, the state stored in the recovery slot, and what
// the reopened editor holds and shows.
class InvoiceEditorCrashTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_logs;
    // Held by pointer so that init() can replace the folder for each test. It is declared before
    // the fixture that works inside it, so on destruction the fixture goes first.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QTemporaryDir> m_childLogs;
    std::unique_ptr<EditorFixture> m_fixture;

    // Runs the child to its "ready" line (the checkpoint of all its input is on disk, and
    // "draft.checkpoint" in its log), then kills it. Returns the fingerprint it had.
    QString typeAndKill(const QStringList &scenario, const QString &until = QStringLiteral("ready"))
    {
        Child child(m_root->path(), m_childLogs->path(), scenario);
        // "ready" is awaited first even when the caller wants a later line, because the
        // fingerprint comes with it and waitFor() would otherwise drop it on the way to "typed".
        const std::optional<QString> ready = child.waitFor(QStringLiteral("ready"));
        if (!ready)
            qFatal("the child editor never reached its checkpoint");
        if (until != QStringLiteral("ready") && !child.waitFor(until))
            qFatal("the child editor stopped early");
        // The log is read after the child is dead, so nothing can still be appended to it during
        // the check below.
        child.kill();
        if (!childLog(m_childLogs->path()).contains(QStringLiteral("draft.checkpoint")))
            qFatal("no draft.checkpoint in the child's log");
        // With a later `until` this is still the fingerprint of the "ready" moment, so it does not
        // include what the child typed afterwards.
        return *ready;
    }

private Q_SLOTS:
    // Runs once for the whole class, so the log lines of this process add up over the tests. That
    // is why the tests compare a count of "draft.recovered" lines with the count taken just before
    // the answer, not with a fixed number.
    void initTestCase() { korvik::diagnostics::NavigationDiagnostics::instance().initializeIn(m_logs.path()); }
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_childLogs = std::make_unique<QTemporaryDir>();
        m_fixture = std::make_unique<EditorFixture>(m_root->path());
        signIn(*m_fixture);
    }
    void cleanup()
    {
        // The fixture goes before the recovery folder is deleted. That folder is removed here
        // because it is separate from the temporary root: a draft left in it by one test could be
        // offered in the next.
        m_fixture.reset();
        QDir(korvik::platform::StandardKnownFolders().applicationSupport() + QStringLiteral("/invoice-recovery"))
            .removeRecursively();
    }

    void aKilledEditorsInputIsOfferedAgainAndRestoredWhole()
    {
        const QString typed = typeAndKill({QStringLiteral("new")});
        const RecoverySlot slot = slotOf(*m_fixture);
        const std::optional<Json> stored = storedState(slot);
        QVERIFY(stored);
        // The stored state in compact form must equal the fingerprint text exactly, so a
        // difference in any field of the state fails here before the editor is opened.
        QCOMPARE(compact(*stored), typed);

        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        openAction(host, korvik::app::shell::DesignAction::invoice);
        QTRY_VERIFY(recoveryDialogShown(host));
        QVERIFY(windowTexts(host.window()).contains(recoveryDialogTitle));
        QVERIFY(windowTexts(host.window()).contains(resumeQuestion));
        const int recovered = countLines(QStringLiteral("draft.recovered|reason=user_resume"));
        answer(host, QStringLiteral("invoiceRecoveryDialog-resume"));
        QTRY_VERIFY(formShown(editorOf(host)));
        InvoiceEditorPage *page = editorOf(host);
        QCOMPARE(page->state()->fingerprint(), compact(*stored));
        // Every text, row, tick and flag, as the widgets show them too.
        const InvoiceEditorFields &f = page->state()->fields();
        QCOMPARE(f.clientId, std::optional<qint64>(m_fixture->clientId));
        QCOMPARE(page->state()->items().size(), 2);
        QCOMPARE(page->state()->items().at(0)->description()->text(), QStringLiteral("Izrada sajta"));
        QCOMPARE(page->state()->items().at(1)->price(), QStringLiteral("200"));
        QVERIFY(page->state()->items().at(1)->catalog());
        // The row's widget may not exist yet while the form is being built, so each try checks the
        // pointer before it reads the tick.
        QTRY_VERIFY(inRow<QCheckBox>(host, 2, names::itemCatalog) &&
                    inRow<QCheckBox>(host, 2, names::itemCatalog)->isChecked());
        QTRY_COMPARE(inRow<QLineEdit>(host, 1, names::itemPrice)->text(), QStringLiteral("1500,50"));
        QCOMPARE(f.notesText, QStringLiteral("Plaćanje odmah."));
        // The order of the chosen notes is part of the draft: "t2" stays ahead of "t1", so a
        // restore that sorted them would fail.
        QCOMPARE(f.selectedNotes, (QStringList{QStringLiteral("t2"), QStringLiteral("t1")}));
        QVERIFY(!f.includeInRollingLimit);
        QVERIFY(f.fixedDiscountMode);
        QCOMPARE(f.fixedDiscountText, QStringLiteral("100"));
        QCOMPARE(countLines(QStringLiteral("draft.recovered|reason=user_resume")), recovered + 1);
        // Resumed input is unsaved: leaving asks to save.
        QVERIFY(!host.navigator()->maybePop());
        QTRY_VERIFY(windowTexts(host.window()).contains(QStringLiteral("Imate nesačuvane izmene.")));
        // Staying answers the question and leaves this editor open, so the two editors below are
        // opened while the resumed one still exists.
        answer(host, QStringLiteral("draftLeaveStay"));

        // Another kind or market of the new process does not see that draft: "Novi predračun"
        // of the shell, and a foreign invoice (whose shell action comes with the foreign
        // documents).
        {
            ScreenHost other(&m_fixture->workspace.container(), rootPage);
            openAction(other, korvik::app::shell::DesignAction::proforma);
            QTRY_VERIFY(formShown(editorOf(other)));
            QVERIFY(!recoveryDialogShown(other));
        }
        {
            ScreenHost other(&m_fixture->workspace.container(), rootPage);
            InvoiceEditorInputs foreign;
            foreign.market = InvoiceMarket::foreign;
            const QPointer<InvoiceEditorPage> foreignPage =
                pushEditor(other, InvoiceEditorBackend::fromContainer(&m_fixture->workspace.container()), foreign);
            QTRY_VERIFY(formShown(foreignPage));
            QVERIFY(!recoveryDialogShown(other));
        }
    }

    void aKillBetweenTwoCheckpointsRestoresTheLastOne()
    {
        // Waits past "ready" for "typed", so the kill comes after newer input. The returned
        // fingerprint is still that of "ready", which is the state expected back.
        const QString second = typeAndKill({QStringLiteral("between")}, QStringLiteral("typed"));
        const RecoverySlot slot = slotOf(*m_fixture);
        const std::optional<Json> stored = storedState(slot);
        QVERIFY(stored);
        // Nothing newer than the second checkpoint and nothing torn (the slot checks its hash).
        QCOMPARE(compact(*stored), second);
        QCOMPARE(QString::fromStdString(stored->at("items").at(0).at("price").get<std::string>()),
                 QStringLiteral("1600"));

        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        openAction(host, korvik::app::shell::DesignAction::invoice);
        answer(host, QStringLiteral("invoiceRecoveryDialog-resume"));
        QTRY_VERIFY(formShown(editorOf(host)));
        QCOMPARE(editorOf(host)->state()->fingerprint(), second);
        QCOMPARE(editorOf(host)->state()->items().first()->price(), QStringLiteral("1600"));
    }

    // The rows are named after the dialog's two buttons: false closes it and must keep the old
    // record, true discards it and must let new checkpoints begin.
    void aDocumentChangedAfterTheKillIsNotRestored_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("Zatvori") << false;
        QTest::newRow("Odbaci") << true;
    }
    void aDocumentChangedAfterTheKillIsNotRestored()
    {
        QFETCH(bool, discard);
        const auto service = m_fixture->workspace.container().read(korvik::app::invoiceServiceProvider);
        const korvik::DateTime created = korvik::DateTime::local(2026, 1, 5, 9);
        InvoiceContent content;
        content.clientId = m_fixture->clientId;
        content.issueDate = korvik::DateTime::startOfDay(QDate::currentDate());
        content.supplyDate = content.issueDate;
        content.paymentTerms = QStringLiteral("15 dana");
        InvoiceItemDraft item;
        item.description = QStringLiteral("Održavanje");
        item.quantityMilli = 1000;
        // Prices count in hundredths, so 100000 is 1000,00; the quantity above counts in
        // thousandths, so 1000 is one unit.
        item.unitPriceMinor = 100000;
        content.items = {item};
        const qint64 id = waitForTask(
            service->createDraft(content.clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic, created));
        // createDraft() supplies the id and this save stores the content under it, so the child
        // opens a document that already has a row and the "15 dana" terms.
        waitForTask(service->saveDraft(false, content, id, created));

        typeAndKill({QStringLiteral("stored"), QString::number(id)});
        const RecoverySlot slot = slotOf(*m_fixture, QString::number(id));
        QVERIFY(storedState(slot));
        // Another process changes and saves the stored draft after the kill.
        content.paymentTerms = QStringLiteral("30 dana");
        waitForTask(service->saveDraft(false, content, id, created.addSeconds(3600)));
        // Taken after the second save and before any editor opens here, so a later difference can
        // come only from what the reopened editor did.
        const QStringList kept = slotFiles(slot);

        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorInputs inputs;
        inputs.invoiceId = id;
        const QPointer<InvoiceEditorPage> page =
            pushEditor(host, InvoiceEditorBackend::fromContainer(&m_fixture->workspace.container()), inputs);
        QTRY_VERIFY(recoveryDialogShown(host));
        QVERIFY(windowTexts(host.window()).contains(recoveryDialogTitle));
        QVERIFY(windowTexts(host.window())
                    .contains(QStringLiteral("Sačuvani dokument je u međuvremenu promenjen. Automatski oporavak nije "
                                             "primenjen; prethodni recovery zapis ostaje na uređaju.")));
        // With a changed document the dialog must not even offer to resume, so the button's
        // absence is checked along with the text.
        QVERIFY(!host.window()->findChild<QWidget *>(QStringLiteral("invoiceRecoveryDialog-resume")));
        if (!discard) {
            answer(host, QStringLiteral("invoiceRecoveryDialog-close"));
            QTRY_VERIFY(formShown(page));
            QCOMPARE(noticeOf(page), QStringLiteral("Stariji recovery zapis je sačuvan. Novi automatski oporavak za "
                                                    "ovaj dokument nije uključen."));
            QTRY_VERIFY(windowTexts(host.window())
                            .contains(QStringLiteral("Stariji recovery zapis je sačuvan. Novi automatski oporavak za "
                                                     "ovaj dokument nije uključen.")));
            QCOMPARE(page->state()->fields().termsText, QStringLiteral("30 dana"));
            typePrice(host, 1, QStringLiteral("4321"));
            // That nothing is written can't be polled for, so the test waits three checkpoint
            // intervals, long enough for a checkpoint of the typed price to have shown up.
            QTest::qWait(3 * InvoiceEditorRecovery::checkpointIntervalMs);
            QCOMPARE(slotFiles(slot), kept);
            QVERIFY(host.navigator()->pop());
            // The QPointer turns null when the page is destroyed. The files are compared once more
            // after that, since closing the editor is another moment at which it could write or
            // delete them.
            QTRY_VERIFY(!page);
            QCOMPARE(slotFiles(slot), kept);
        } else {
            answer(host, QStringLiteral("invoiceRecoveryDialog-discard"));
            QTRY_VERIFY(formShown(page));
            QVERIFY(!storedState(slot));
            QCOMPARE(noticeOf(page), QString());
            typePrice(host, 1, QStringLiteral("4321"));
            // After the discard the slot was empty, so a stored state here can only be a new
            // checkpoint; its price must be the "4321" just typed.
            QTRY_VERIFY(storedState(slot).has_value());
            QCOMPARE(QString::fromStdString(storedState(slot)->at("items").at(0).at("price").get<std::string>()),
                     QStringLiteral("4321"));
        }
    }

    // "Unesi postojeću" keeps its draft only in the recovery slot: saved as a draft, or only
    // checkpointed when the kill comes before the save (the newer typing is then lost).
    void aKilledHistoricalEntryIsOfferedByUnesiPostojecu_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("until");
        QTest::addColumn<QString>("price");
        QTest::newRow("saved as a draft")
            << QStringLiteral("historical") << QStringLiteral("ready") << QStringLiteral("25000");
        // Here the child types on after its checkpoint and is killed at "typed", so the price
        // expected back is the checkpointed 24000, not the later input.
        QTest::newRow("killed before the save")
            << QStringLiteral("historical-unsaved") << QStringLiteral("typed") << QStringLiteral("24000");
    }
    void aKilledHistoricalEntryIsOfferedByUnesiPostojecu()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, until);
        QFETCH(QString, price);
        const QString typed = typeAndKill({scenario}, until);
        // The slot is addressed by "new" and "historical" together; the new domestic invoice
        // opened further down must not find this draft.
        const RecoverySlot slot = slotOf(*m_fixture, QStringLiteral("new"), QStringLiteral("historical"));
        const std::optional<Json> payload = slot.read();
        QVERIFY(payload);
        // A historical entry is always new: no baseline.
        QVERIFY(payload->at("baseline").is_null());
        // The payload holds the baseline beside the state, so just the "state" part is compared
        // with the fingerprint.
        QCOMPARE(compact(payload->at("state")), typed);
        QCOMPARE(QString::fromStdString(payload->at("state").at("items").at(0).at("price").get<std::string>()), price);

        // A new domestic invoice does not see the historical draft.
        {
            ScreenHost other(&m_fixture->workspace.container(), rootPage);
            openAction(other, korvik::app::shell::DesignAction::invoice);
            QTRY_VERIFY(formShown(editorOf(other)));
            QVERIFY(!recoveryDialogShown(other));
        }

        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        openAction(host, korvik::app::shell::DesignAction::historical);
        QTRY_VERIFY(recoveryDialogShown(host));
        QVERIFY(host.window()->findChild<HistoricalInvoicePage *>());
        QVERIFY(windowTexts(host.window()).contains(recoveryDialogTitle));
        QVERIFY(windowTexts(host.window()).contains(resumeQuestion));
        const int recovered = countLines(QStringLiteral("draft.recovered|reason=user_resume"));
        answer(host, QStringLiteral("invoiceRecoveryDialog-resume"));
        QTRY_VERIFY(formShown(editorOf(host)));
        InvoiceEditorPage *page = editorOf(host);
        QVERIFY(page->state()->isHistoricalEntry());
        QCOMPARE(page->state()->fingerprint(), typed);
        const InvoiceEditorFields &f = page->state()->fields();
        QCOMPARE(f.historicalNumber, QStringLiteral("5/2024"));
        QVERIFY(f.historicalPaid);
        QCOMPARE(f.historicalPaidOn, std::optional<QDate>(QDate(2024, 12, 2)));
        QCOMPARE(f.issueDate, std::optional<QDate>(QDate(2024, 11, 20)));
        QCOMPARE(f.currency, QStringLiteral("EUR"));
        QCOMPARE(f.clientId, std::optional<qint64>(m_fixture->clientId));
        QCOMPARE(page->state()->items().first()->description()->text(), QStringLiteral("Konsalting"));
        QCOMPARE(page->state()->items().first()->price(), price);
        // As the widgets show them too.
        QTRY_COMPARE(editorWidget<QLineEdit>(host, names::numberLabel)->text(), QStringLiteral("5/2024"));
        QTRY_COMPARE(editorWidget<QComboBox>(host, names::historicalStatusField)->currentText(),
                     QStringLiteral("PLAĆENA"));
        QTRY_COMPARE(inRow<QLineEdit>(host, 1, names::itemPrice)->text(), price);
        QCOMPARE(countLines(QStringLiteral("draft.recovered|reason=user_resume")), recovered + 1);
        // The restored draft is not saved input of this screen: leaving asks.
        QVERIFY(!host.navigator()->maybePop());
        QTRY_VERIFY(windowTexts(host.window()).contains(QStringLiteral("Imate nesačuvane izmene.")));
        answer(host, QStringLiteral("draftLeaveStay"));
        // Resuming and then staying must not consume or alter the record: the slot still holds the
        // same state, so another kill at this point would lose nothing.
        QCOMPARE(compact(*storedState(slot)), typed);
    }
};

// This test shows real widgets, so it uses the main macro without GUILESS. The moc include has to
// follow the class, because a Q_OBJECT class declared in a .cpp file needs its generated code
// compiled in the same file.
KORVIK_TEST_MAIN(InvoiceEditorCrashTest)
#include "invoice_editor_crash_test.moc"
