/*
 * Keeps an editor from being left before its draft is saved, discarded or found unchanged.
 * Requests come from a blocked pop, the module's exit controller and DraftExitRequests; they all
 * meet in confirmLeave, which calls decide, which calls ask when there are changes. m_busy admits
 * one request at a time, and m_allowPop lets later ones through once leaving is agreed. The guard
 * can be destroyed during any wait, so the coroutines check a QPointer to it before touching
 * members again.
 */
#include "core/forms/ui/draft_back_guard.h"

#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/navigation/pop_scope.h"
#include "app/navigation/route.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirm_dialog.h"
#include "core/forms/ui/module_exit_scope.h"

#include <QCoro/QCoroTimer>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvik::forms {

using app::navigation::Navigator;
using app::navigation::PopScope;
using app::navigation::Route;
using app::navigation::RouteSpec;

namespace {

const QString kLeaveText = QStringLiteral("Sačuvajte dokument kao nacrt ili napustite editor bez čuvanja.");
const QString kFailureText = QStringLiteral("Izmene nisu odbačene. Čuvanje nije završeno; pokušajte ponovo.");

QPushButton *choiceButton(const QString &text, LeaveChoice choice, const QString &name, bool filled, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    if (!filled)
        button->setProperty("variant", QStringLiteral("text"));
    // The choice travels through the navigator as an int, and ask casts it back to LeaveChoice.
    QObject::connect(button, &QPushButton::clicked, button, [button, choice] {
        if (Navigator *navigator = Navigator::of(button))
            navigator->pop(QVariant(static_cast<int>(choice)));
    });
    return button;
}

QWidget *buildLeaveDialog(const DraftBackGuardOptions &options)
{
    // Only the text and the save label have defaults; the title and the other two labels are shown
    // as given.
    const QString text = options.text.isEmpty() ? kLeaveText : options.text;
    const QString saveLabel = options.saveLabel.isEmpty() ? QStringLiteral("Sačuvaj kao nacrt") : options.saveLabel;
    const QString &stayLabel = options.stayLabel;
    const QString &discardLabel = options.discardLabel;
    QHBoxLayout *buttons = nullptr;
    QFrame *card = makeQuestionCard(QStringLiteral("draftLeaveDialog"), options.title, text, buttons);
    QPushButton *save = choiceButton(saveLabel, LeaveChoice::Save, QStringLiteral("draftLeaveSave"), true, card);
    buttons->addWidget(save);
    buttons->addWidget(choiceButton(stayLabel, LeaveChoice::Stay, QStringLiteral("draftLeaveStay"), false, card));
    buttons->addWidget(choiceButton(discardLabel, LeaveChoice::Exit, QStringLiteral("draftLeaveDiscard"), false, card));
    save->setFocus(Qt::OtherFocusReason);
    return card;
}

// What the section controller and the sign-out list hold: the guard's question while the
// guard lives. A free coroutine with its parameter by value, so no closure has to outlive it.
QCoro::Task<bool> askGuard(QPointer<DraftBackGuard> guard)
{
    // A guard that is gone has no draft left to protect, so a callback that outlived it lets the
    // exit proceed.
    if (!guard)
        co_return true;
    co_return co_await guard->confirmLeave();
}

} // namespace

// The PopScope initializer reads m_options, so m_options must be declared before m_popScope in the
// class. An enabled guard starts with popping blocked.
DraftBackGuard::DraftBackGuard(QWidget *child, DraftBackGuardOptions options, QWidget *parent)
    : QWidget(parent), m_child(child), m_options(std::move(options)), m_popScope(new PopScope(this, !m_options.enabled))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    connect(m_popScope, &PopScope::popBlocked, this, [this](const QVariant &result) { app::startTask(back(result)); });
    const QPointer<DraftBackGuard> self(this);
    // The callback holds only a weak pointer and does not keep the guard alive; the handle is
    // needed to remove it in the destructor.
    m_exitHandle = DraftExitRequests::add([self] { return askGuard(self); });
}

DraftBackGuard::~DraftBackGuard()
{
    DraftExitRequests::remove(m_exitHandle);
    unregisterFromController();
}

bool DraftBackGuard::event(QEvent *event)
{
    // ParentChange reaches only the widget that was itself moved. Show covers the case where an
    // ancestor was placed under another route or scope.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        updateRegistration();
    return QWidget::event(event);
}

void DraftBackGuard::unregisterFromController()
{
    // Clearing both pointers afterwards makes a repeated call do nothing.
    if (m_exitController && m_route)
        m_exitController->remove(m_route);
    m_exitController = nullptr;
    m_route = nullptr;
}

void DraftBackGuard::updateRegistration()
{
    ModuleExitScope *scope = ModuleExitScope::scopeOf(this);
    // Reconnecting only when the scope differs keeps repeated show events from piling up duplicate
    // connections.
    if (scope != m_watchedScope) {
        if (m_watchedScope)
            disconnect(m_watchedScope, nullptr, this, nullptr);
        m_watchedScope = scope;
        if (scope)
            connect(scope, &ModuleExitScope::controllerChanged, this, &DraftBackGuard::updateRegistration);
    }
    // The old entry goes first, because the route or the controller may have changed. If either is
    // now absent, the guard stays unregistered.
    unregisterFromController();
    ModuleExitController *controller = scope ? scope->controller() : nullptr;
    Route *route = Route::of(this);
    if (controller && route) {
        m_exitController = controller;
        m_route = route;
        const QPointer<DraftBackGuard> self(this);
        controller->set(route, [self] { return askGuard(self); });
    }
}

QCoro::Task<bool> DraftBackGuard::confirmLeave()
{
    // A second request while a question is open is refused: the back button and a shell
    // action arriving together must not open two dialogs.
    if (m_busy)
        co_return false;
    // Once leaving was agreed the question is not repeated, for instance when the pop follows a
    // confirmed exit.
    if (!m_options.enabled || m_allowPop)
        co_return true;
    const QPointer<DraftBackGuard> self(this);
    m_busy = true;
    bool agreed = false;
    bool failed = false;
    // The save and discard callbacks may throw. Recording this in a flag lets both outcomes share
    // the check of self and the release of m_busy below.
    try {
        agreed = co_await decide();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return false;
    m_busy = false;
    if (failed) {
        if (const auto messenger = ActionFeedbackMessenger::maybeOf(this))
            messenger->showSnackBar(SnackBar{kFailureText}, legacyFeedbackKind(kFailureText));
        co_return false;
    }
    if (!agreed)
        co_return false;
    // Set only after the decision has succeeded, so a refusal or a failure leaves the guard
    // blocking and the user can try again.
    m_allowPop = true;
    m_popScope->setCanPop(true);
    // Let the current turn finish so that the page's pop scope has let it go.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The guard may have been destroyed during that turn, and then the answer is no.
    co_return !self.isNull();
}

QCoro::Task<bool> DraftBackGuard::decide()
{
    const QPointer<DraftBackGuard> self(this);
    // Without changes no question is asked and the choice stays Exit, so onDiscard still runs. For
    // example, hasChanges returning false leads straight to discard and then to true.
    std::optional<LeaveChoice> choice = LeaveChoice::Exit;
    if (m_options.hasChanges && m_options.hasChanges())
        choice = co_await ask();
    // self comes first because m_options is read below. No choice, meaning a dismissed dialog or
    // no navigator, is treated as Stay.
    if (!self || !choice || *choice == LeaveChoice::Stay)
        co_return false;
    if (*choice == LeaveChoice::Exit) {
        if (m_options.onDiscard) {
            // The copy lives in this coroutine's frame, so the callback and its captures survive
            // if the guard is destroyed while it runs.
            const auto discard = m_options.onDiscard;
            co_await discard();
        }
        co_return true;
    }
    // Choosing to save without a save callback keeps the editor open rather than losing the draft.
    if (!m_options.onSaveDraft)
        co_return false;
    const auto save = m_options.onSaveDraft;
    // The callback's own result decides: false means the draft was not saved, and the editor
    // stays.
    co_return co_await save();
}

QCoro::Task<std::optional<LeaveChoice>> DraftBackGuard::ask()
{
    Route *route = Route::of(this);
    Navigator *navigator = route ? route->navigator() : Navigator::of(this);
    if (!navigator)
        co_return std::nullopt;
    // Copies just the texts, so the dialog's builder does not keep alive whatever the callbacks
    // capture.
    DraftBackGuardOptions texts;
    texts.title = m_options.title;
    texts.stayLabel = m_options.stayLabel;
    texts.discardLabel = m_options.discardLabel;
    texts.text = m_options.text;
    texts.saveLabel = m_options.saveLabel;
    auto build = [texts] { return buildLeaveDialog(texts); };
    RouteSpec spec = RouteSpec::dialog(std::move(build), true, QStringLiteral("draftLeaveDialog"));
    const QVariant answer = co_await navigator->push(std::move(spec));
    if (!answer.isValid())
        co_return std::nullopt; // dismissed by a tap beside the dialog or Escape
    co_return static_cast<LeaveChoice>(answer.toInt());
}

// Repeats the blocked pop with its original result once leaving is agreed.
QCoro::Task<> DraftBackGuard::back(QVariant result)
{
    const QPointer<DraftBackGuard> self(this);
    const bool leave = co_await confirmLeave();
    if (!leave || !self)
        co_return;
    // The route is looked up again after the wait and popped only while it is current, so a route
    // opened on top meanwhile is not popped in its place.
    if (Route *route = Route::of(this); route && route->isCurrent())
        route->navigator()->pop(result);
}

} // namespace korvik::forms
