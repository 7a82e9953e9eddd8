/*
 * Carries messages from widgets to the queue of the nearest overlay and opens modal dialogs on
 * that overlay. The free function, the messenger and the message widget all end in post, which
 * looks the overlay up at that moment. CentralDialog bypasses the queue: openCentralDialog inserts
 * it directly, and its promise is finished once, by close or else by the destructor.
 */
#include "core/forms/ui/action_feedback.h"

#include "app/navigation/overlay.h"
#include "app/theme/color.h"
#include "core/forms/ui/feedback_overlay.h"

#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace korvik::forms {

namespace {
Q_LOGGING_CATEGORY(lc, "korvik.forms.feedback")

void post(QWidget *context, Notice notice)
{
    if (!context)
        return;
    // Posted while the page is being painted: adding widgets now would disturb the paint,
    // so the same post runs again once the current turn has finished.
    if (context->testAttribute(Qt::WA_WState_InPaintEvent)) {
        const QPointer<QWidget> guard(context);
        // With the widget as its context, the timer is dropped if the widget dies first; the
        // notice goes with it and its onClosed does not run.
        QTimer::singleShot(0, context, [guard, notice = std::move(notice)]() mutable {
            if (guard)
                post(guard, std::move(notice));
        });
        return;
    }
    FeedbackOverlay *overlay = FeedbackOverlay::nearest(context);
    if (!overlay) {
        qCWarning(lc) << "notice dropped: no overlay above" << context->metaObject()->className();
        return;
    }
    overlay->queue().add(std::move(notice));
}
} // namespace

void showActionFeedback(QWidget *context, const QString &message, FeedbackKind kind, std::function<void()> onClosed)
{
    post(context, Notice{kind, message, std::move(onClosed), {}});
}

ActionFeedbackMessenger::ActionFeedbackMessenger(QWidget *context) : m_context(context) {}

ActionFeedbackMessenger ActionFeedbackMessenger::of(QWidget *context)
{
    return ActionFeedbackMessenger(context);
}

// The overlay found here is not kept. Later calls look it up again, so a messenger can still find
// none by then.
std::optional<ActionFeedbackMessenger> ActionFeedbackMessenger::maybeOf(QWidget *context)
{
    if (!context || !FeedbackOverlay::nearest(context))
        return std::nullopt;
    return ActionFeedbackMessenger(context);
}

void ActionFeedbackMessenger::showSnackBar(const SnackBar &snackBar, std::optional<FeedbackKind> kind) const
{
    post(m_context, Notice{kind.value_or(legacyFeedbackKind(snackBar.text)), snackBar.text, {}, {}});
}

void ActionFeedbackMessenger::hideCurrentSnackBar() const
{
    if (!m_context)
        return;
    FeedbackOverlay *overlay = FeedbackOverlay::nearest(m_context);
    if (!overlay)
        return;
    const Notice *current = overlay->queue().current();
    // A blocking notice stays until the user confirms it. close() runs the notice's onClosed and
    // then shows the next waiting one.
    if (current && isPassive(current->kind))
        overlay->queue().close();
}

ActionFeedbackHost::ActionFeedbackHost(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    new app::navigation::Overlay(this);
}

ActionFeedbackMessage::ActionFeedbackMessage(QWidget *parent) : QWidget(parent)
{
    // The widget only carries a message: it takes no room but still receives the show event that
    // starts the posting.
    setFixedSize(0, 0);
}

void ActionFeedbackMessage::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    // While hidden the text is only stored; showEvent schedules it later.
    if (isVisible())
        schedule();
}

void ActionFeedbackMessage::setKind(std::optional<FeedbackKind> kind)
{
    // Posts nothing by itself. The kind is read when the message goes out, so it may also be set
    // after setMessage in the same turn.
    m_kind = kind;
}

void ActionFeedbackMessage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    schedule();
}

void ActionFeedbackMessage::schedule()
{
    if (m_message == m_posted)
        return;
    // Decided after the current event-loop turn, on the text as it stands then. An empty text
    // is remembered too, so that a message that was cleared and comes back is posted again.
    QTimer::singleShot(0, this, [this] {
        const QString settled = m_message;
        if (settled == m_posted)
            return;
        // Remembered before posting. Setting "A" and then "B" in one turn starts two timers: the
        // first posts "B", the second finds it already posted and stops.
        m_posted = settled;
        if (!settled.isEmpty())
            showActionFeedback(this, settled, m_kind.value_or(legacyFeedbackKind(settled)));
    });
}

CentralDialog::CentralDialog(QWidget *area) : QWidget(area)
{
    setObjectName(QStringLiteral("centralDialog"));
    setAttribute(Qt::WA_NoMousePropagation);
    m_promise.start();
}

CentralDialog::~CentralDialog()
{
    // Destroyed without close, for instance along with its parent, the dialog still delivers an
    // invalid QVariant, so whoever waits gets a result and not a cancelled future.
    if (!m_done) {
        m_promise.addResult(QVariant());
        m_promise.finish();
    }
}

void CentralDialog::close(const QVariant &result)
{
    if (m_done)
        return;
    // Set before the promise finishes, because code waiting on the result may run at once and call
    // close again.
    m_done = true;
    m_promise.addResult(result);
    m_promise.finish();
    hide();
    // Outside an overlay the dialog disposes of itself, and only later, since close may be called
    // from a click on one of its own buttons.
    if (auto *overlay = app::navigation::Overlay::of(this); overlay && overlay->contains(this))
        overlay->remove(this);
    else
        deleteLater();
}

void CentralDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(theme::colors::scrim));
}

void CentralDialog::mousePressEvent(QMouseEvent *event)
{
    // A click on the dimmed area stops here; it neither closes the dialog nor reaches the page.
    event->accept();
}

bool CentralDialog::focusNextPrevChild(bool next)
{
    // Tab cycles inside the dialog; it never reaches the page underneath.
    QWidget *current = focusWidget();
    QWidget *w = current ? current : this;
    for (int guard = 0; guard < 1000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == current || w == this)
            break;
        // The focus chain runs through the whole window, so widgets of the page turn up as well
        // and are passed over, as are hidden or disabled ones.
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Tab counts as handled even when no widget took the focus; otherwise Qt would go on to treat
    // it as an ordinary key press.
    return true;
}

// Returns null without calling the builder when there is no context or no overlay. The builder
// gets the dialog twice, as the parent for its view and as the object to close, and must return a
// view, which is used unchecked.
CentralDialog *openCentralDialog(QWidget *context, const std::function<QWidget *(QWidget *, CentralDialog *)> &builder)
{
    if (!context)
        return nullptr;
    FeedbackOverlay *overlay = FeedbackOverlay::nearest(context);
    if (!overlay)
        return nullptr;
    auto *dialog = new CentralDialog(overlay->area());
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 24);
    QWidget *view = builder(dialog, dialog);
    layout->addWidget(view, 0, Qt::AlignCenter);
    overlay->overlay()->insert(dialog, app::navigation::Overlay::Placement::Fill);
    view->setFocus(Qt::OtherFocusReason);
    // The widget after the view in the chain is normally its first child. Focus moves there if it
    // lies inside the view and otherwise stays on the view, so typing does not go on in the page.
    if (QWidget *first = view->nextInFocusChain(); first && view->isAncestorOf(first))
        first->setFocus(Qt::OtherFocusReason);
    return dialog;
}

} // namespace korvik::forms
