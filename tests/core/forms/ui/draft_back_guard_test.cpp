/*
 * Checks what happens when a user leaves an editor with unsaved changes: by going back, through
 * the section's exit controller or by signing out. Each test opens an editor page wrapped in a
 * DraftBackGuard on a section's page stack and sets an EditorLog to say how saving should turn
 * out. Going back is refused first; a dialog then opens as a route of its own, and the button
 * clicked decides whether the editor is saved, kept or discarded. The log counts the actions, and
 * the depth of the stack shows whether the editor is still there. Dialogs and answers run as
 * coroutines, so most checks poll.
 */
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"
#include "core/forms/draft_exit_requests.h"
#include "core/forms/ui/draft_back_guard.h"
#include "core/forms/ui/module_exit_scope.h"
#include "test_main.h"

#include <QLabel>
#include <QPushButton>

#include <stdexcept>

using namespace korvik::forms;
using korvik::app::navigation::Navigator;
using korvik::app::navigation::Route;
using korvik::app::navigation::RouteSpec;

namespace {

// What the editor's save and discard actions did.
struct EditorLog
{
    // The defaults describe an editor with changes whose save succeeds; tests alter a field before
    // the guard reads it.
    bool changes = true;
    bool saveResult = true;
    bool saveThrows = false;
    int saves = 0;
    int discards = 0;
};

QCoro::Task<bool> saveDraft(EditorLog *log)
{
    // Counted before the outcome is known, so a save that fails or throws is counted as well. The
    // exception stays in the task and comes out where the task is awaited.
    ++log->saves;
    if (log->saveThrows)
        throw std::runtime_error("disk full");
    co_return log->saveResult;
}

QCoro::Task<> discard(EditorLog *log)
{
    ++log->discards;
    co_return;
}

DraftBackGuardOptions options(EditorLog *log, bool enabled = true)
{
    DraftBackGuardOptions o;
    // The callbacks read the log when they are called, so a test can still change the outcome
    // after the editor is open.
    o.hasChanges = [log] { return log->changes; };
    o.onSaveDraft = [log] { return saveDraft(log); };
    o.onDiscard = [log] { return discard(log); };
    o.enabled = enabled;
    o.title = QStringLiteral("Imate nesačuvane izmene.");
    o.stayLabel = QStringLiteral("Nastavi uređivanje");
    o.discardLabel = QStringLiteral("Odbaci izmene");
    return o;
}

// A section: its page stack with a root page, inside the section's exit scope.
struct Section
{
    // The order of these members matters: the window comes before the navigator it parents, and
    // the controller before the scope that points to it. On destruction the scope goes first, then
    // the controller, then the window with its navigator.
    QWidget window;
    Navigator *navigator = new Navigator(&window);
    ModuleExitController controller;
    ModuleExitScope scope{&window, &controller};

    Section()
    {
        // The root page makes the depth 1, so an open editor makes it 2.
        navigator->pushRoute(RouteSpec::page([] { return new QLabel(QStringLiteral("Fakture")); }));
        window.resize(900, 600);
        navigator->resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    DraftBackGuard *openEditor(EditorLog *log, bool enabled = true)
    {
        DraftBackGuard *guard = nullptr;
        // The builder runs during pushRoute, which is why the guard can be returned afterwards.
        // The pointer dangles once the page is gone, so tests that outlast the page hold a
        // QPointer.
        navigator->pushRoute(RouteSpec::page([&] {
            guard = new DraftBackGuard(new QLabel(QStringLiteral("Nova faktura")), options(log, enabled));
            return guard;
        }));
        QCoreApplication::processEvents();
        return guard;
    }

    // Counts every route on the stack. The leave dialog is one of them, so an editor with its
    // dialog open gives 3.
    int depth() const { return int(navigator->routes().size()); }

    QPushButton *dialogButton(const QString &name) const
    {
        auto *dialog = window.findChild<QWidget *>(QStringLiteral("draftLeaveDialog"));
        // Null while there is no visible dialog, which lets QTRY_VERIFY poll until the button can
        // be clicked.
        auto *button = dialog && dialog->isVisible() ? dialog->findChild<QPushButton *>(name) : nullptr;
        return button;
    }

    int openDialogs() const
    {
        int n = 0;
        for (Route *route : navigator->routes())
            n += route->name() == QLatin1String("draftLeaveDialog") ? 1 : 0;
        return n;
    }
};

void settle()
{
    // Handling one event or deletion may post another, for instance when a dialog closes and the
    // page below it follows, so a single pass may not be enough.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

class DraftBackGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void threeAnswers_data();
    void threeAnswers();
    void dialogTextsAndDismissal();
    void leavingWithoutChangesAsksNothing();
    void failedSaveKeepsTheEditorAndAsksAgain();
    void secondBackWhileAskingIsRefused();
    void disabledGuardLetsThePageGo();
    void failureShowsTheErrorNoticeAndStaysUsable();
    void signOutAsksTheNewestEditorFirst();
    void sectionControllerKnowsTheGuard();
};

void DraftBackGuardTest::threeAnswers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("depthAfter");
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("discards");
    // Saving removes the editor and leaves the root page; staying keeps both pages; discarding
    // removes the editor without a save.
    QTest::newRow("save") << QStringLiteral("draftLeaveSave") << 1 << 1 << 0;
    QTest::newRow("stay") << QStringLiteral("draftLeaveStay") << 2 << 0 << 0;
    QTest::newRow("discard") << QStringLiteral("draftLeaveDiscard") << 1 << 0 << 1;
}

void DraftBackGuardTest::threeAnswers()
{
    QFETCH(QString, button);
    QFETCH(int, depthAfter);
    QFETCH(int, saves);
    QFETCH(int, discards);
    Section s;
    EditorLog log;
    QPointer<DraftBackGuard> guard = s.openEditor(&log);
    QCOMPARE(s.depth(), 2);
    QCOMPARE(s.navigator->maybePop(), false); // blocked: the question opens instead
    QTRY_VERIFY(s.dialogButton(button));
    s.dialogButton(button)->click();
    // The dialog has made the depth 3. It falls to 2 when just the dialog goes and to 1 when the
    // editor follows.
    QTRY_COMPARE(s.depth(), depthAfter);
    settle();
    QCOMPARE(log.saves, saves);
    QCOMPARE(log.discards, discards);
    QCOMPARE(s.openDialogs(), 0);
    if (depthAfter == 2) {
        QVERIFY(guard);
        // Staying must restore the starting state: the page is still held back and the guard is
        // free, so the next attempt asks again.
        QVERIFY(!guard->allowPop());
        QVERIFY(!guard->busy());
    }
}

void DraftBackGuardTest::dialogTextsAndDismissal()
{
    Section s;
    EditorLog log;
    s.openEditor(&log);
    s.navigator->maybePop();
    QTRY_VERIFY(s.dialogButton(QStringLiteral("draftLeaveSave")));
    auto *dialog = s.window.findChild<QWidget *>(QStringLiteral("draftLeaveDialog"));
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    // The first text comes from the options and the second is the guard's own. Of the buttons
    // below, the save label is likewise the default.
    QCOMPARE(texts, (QStringList{QStringLiteral("Imate nesačuvane izmene."),
                                 QStringLiteral("Sačuvajte dokument kao nacrt ili napustite editor bez čuvanja.")}));
    QStringList buttons;
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        buttons << b->text();
    QCOMPARE(buttons, (QStringList{QStringLiteral("Sačuvaj kao nacrt"), QStringLiteral("Nastavi uređivanje"),
                                   QStringLiteral("Odbaci izmene")}));
    // A tap beside the dialog dismisses it without an answer: the editor stays.
    Route *dialogRoute = Route::of(dialog);
    // The route covers more than the dialog box, so a point near its corner lies beside the box.
    QTest::mouseClick(dialogRoute, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_COMPARE(s.openDialogs(), 0);
    settle();
    QCOMPARE(s.depth(), 2);
    // Neither count can be negative, so a sum of zero means that neither action ran.
    QCOMPARE(log.saves + log.discards, 0);
}

void DraftBackGuardTest::leavingWithoutChangesAsksNothing()
{
    Section s;
    EditorLog log;
    log.changes = false;
    s.openEditor(&log);
    s.navigator->maybePop();
    QTRY_COMPARE(s.depth(), 1);
    // Without changes there is no question, but onDiscard still runs once before the page goes.
    QCOMPARE(log.discards, 1);
    QCOMPARE(s.openDialogs(), 0);
}

void DraftBackGuardTest::failedSaveKeepsTheEditorAndAsksAgain()
{
    Section s;
    EditorLog log;
    // A save that returns false is an ordinary refusal, unlike one that throws: the editor stays
    // and the guard shows no notice.
    log.saveResult = false;
    QPointer<DraftBackGuard> guard = s.openEditor(&log);
    s.navigator->maybePop();
    QTRY_VERIFY(s.dialogButton(QStringLiteral("draftLeaveSave")));
    s.dialogButton(QStringLiteral("draftLeaveSave"))->click();
    QTRY_COMPARE(log.saves, 1);
    settle();
    QCOMPARE(s.depth(), 2);
    // The guard has to become free after the failed save, or the second attempt below would be
    // refused without a dialog.
    QTRY_VERIFY(!guard->busy());
    // No notice from the guard: the editor reports its own reasons.
    QVERIFY(!s.window.findChild<QWidget *>(QStringLiteral("centralActionFeedback")));
    s.navigator->maybePop();
    QTRY_VERIFY(s.dialogButton(QStringLiteral("draftLeaveDiscard")));
    s.dialogButton(QStringLiteral("draftLeaveDiscard"))->click();
    QTRY_COMPARE(s.depth(), 1);
}

void DraftBackGuardTest::secondBackWhileAskingIsRefused()
{
    Section s;
    EditorLog log;
    DraftBackGuard *guard = s.openEditor(&log);
    QVERIFY(!s.navigator->maybePop());
    QTRY_VERIFY(s.dialogButton(QStringLiteral("draftLeaveStay")));
    // The guard is busy from the moment it asks, not just while saving.
    QVERIFY(guard->busy());
    // The shell asks while the dialog is open: refused at once, no second dialog.
    QCOMPARE(QCoro::waitFor(s.controller.confirmLeave(Route::of(guard))), false);
    // Still the one dialog from the first attempt, and it can be answered as usual.
    QCOMPARE(s.openDialogs(), 1);
    s.dialogButton(QStringLiteral("draftLeaveStay"))->click();
    QTRY_COMPARE(s.openDialogs(), 0);
}

void DraftBackGuardTest::disabledGuardLetsThePageGo()
{
    Section s;
    EditorLog log;
    s.openEditor(&log, false);
    // A disabled guard lets the pop through at once. It also skips onDiscard, which an enabled
    // guard without changes does call.
    QVERIFY(s.navigator->maybePop());
    QCOMPARE(s.depth(), 1);
    QCOMPARE(log.saves + log.discards, 0);
}

void DraftBackGuardTest::failureShowsTheErrorNoticeAndStaysUsable()
{
    Section s;
    EditorLog log;
    // The save ends in an exception, which the guard must turn into an error notice instead of
    // letting it escape.
    log.saveThrows = true;
    QPointer<DraftBackGuard> guard = s.openEditor(&log);
    s.navigator->maybePop();
    QTRY_VERIFY(s.dialogButton(QStringLiteral("draftLeaveSave")));
    s.dialogButton(QStringLiteral("draftLeaveSave"))->click();
    QTRY_VERIFY(s.window.findChild<QLabel *>(QStringLiteral("centralActionFeedbackMessage")));
    QCOMPARE(s.window.findChild<QLabel *>(QStringLiteral("centralActionFeedbackMessage"))->text(),
             QStringLiteral("Izmene nisu odbačene. Čuvanje nije završeno; pokušajte ponovo."));
    QCOMPARE(s.window.findChild<QFrame *>(QStringLiteral("centralActionFeedback"))->accessibleName(),
             QStringLiteral("Greška"));
    // The dialog is gone and the editor is still there, so the user can try again with the input
    // intact.
    QCOMPARE(s.depth(), 2);
    QVERIFY(!guard->busy());
    QVERIFY(!guard->allowPop());
}

void DraftBackGuardTest::signOutAsksTheNewestEditorFirst()
{
    Section first;
    Section second;
    EditorLog olderLog;
    EditorLog newerLog;
    first.openEditor(&olderLog);
    second.openEditor(&newerLog);
    // Both editors have registered themselves. The exact count relies on the guards of earlier
    // tests having been removed along with their pages.
    QCOMPARE(DraftExitRequests::count(), 2);
    // The task is kept and not awaited yet, because it can't finish until the test has clicked a
    // button in the dialog.
    auto task = DraftExitRequests::confirm();
    QTRY_VERIFY(second.dialogButton(QStringLiteral("draftLeaveStay")));
    QCOMPARE(first.openDialogs(), 0);
    second.dialogButton(QStringLiteral("draftLeaveStay"))->click();
    // The newest editor's refusal ends the whole request, so the older section is not asked and
    // keeps its page.
    QCOMPARE(QCoro::waitFor(std::move(task)), false);
    QCOMPARE(first.openDialogs(), 0);
    QCOMPARE(first.depth(), 2);
}

void DraftBackGuardTest::sectionControllerKnowsTheGuard()
{
    Section s;
    EditorLog log;
    log.changes = false;
    DraftBackGuard *guard = s.openEditor(&log);
    // Popping destroys the route, and the QPointer becomes null then instead of dangling.
    const QPointer<Route> route = Route::of(guard);
    QVERIFY(s.controller.contains(route));
    QCOMPARE(QCoro::waitFor(s.controller.confirmLeave(route)), true);
    QCOMPARE(log.discards, 1);
    // Agreeing to leave runs onDiscard and unlocks the page but doesn't remove it; the pop further
    // down does that.
    QVERIFY(guard->allowPop());
    // Replacing the scope's controller moves the registration.
    ModuleExitController other;
    s.scope.setController(&other);
    QVERIFY(!s.controller.contains(route));
    QVERIFY(other.contains(route));
    s.navigator->pop();
    settle();
    QVERIFY(!other.contains(route));
    // Once its page is destroyed, the guard must be gone from the sign-out list as well, or a
    // later sign-out would ask an editor that no longer exists.
    QCOMPARE(DraftExitRequests::count(), 0);
}

KORVIK_TEST_MAIN(DraftBackGuardTest)
#include "draft_back_guard_test.moc"
