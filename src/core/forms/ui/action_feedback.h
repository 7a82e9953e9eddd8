#pragma once

#include "core/forms/feedback_kind.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvik::forms {

// The one way a screen tells the user how an action ended: a central notice, queued per
// overlay (the page stack's, or the ActionFeedbackHost's outside any page stack). A notice
// posted from a widget that has been destroyed, or that has no overlay above it, is dropped.
void showActionFeedback(QWidget *context, const QString &message, FeedbackKind kind = FeedbackKind::Success,
                        std::function<void()> onClosed = {});

// What call sites written in the snack-bar style pass: the text is the notice's content.
struct SnackBar
{
    QString text;
};

// The snack-bar style entry point; it posts central notices.
class ActionFeedbackMessenger
{
public:
    static ActionFeedbackMessenger of(QWidget *context);
    // Absent when there is no overlay above the widget.
    static std::optional<ActionFeedbackMessenger> maybeOf(QWidget *context);

    // The kind is the given one, else guessed from the text (legacyFeedbackKind).
    void showSnackBar(const SnackBar &snackBar, std::optional<FeedbackKind> kind = std::nullopt) const;
    // Closes the notice on screen when it is passive (its onClosed runs); blocking notices
    // and waiting ones are left alone.
    void hideCurrentSnackBar() const;

private:
    explicit ActionFeedbackMessenger(QWidget *context);
    QPointer<QWidget> m_context;
};

// Gives its child an overlay of its own, for views outside any page stack (the root gates).
class ActionFeedbackHost : public QWidget
{
    Q_OBJECT

public:
    explicit ActionFeedbackHost(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};

// Placed where a status or error text used to be shown: posts its message as a notice after
// the event-loop turn in which it was first shown with a non-empty text, and again whenever
// the text changes to another non-empty one.
class ActionFeedbackMessage : public QWidget
{
    Q_OBJECT

public:
    explicit ActionFeedbackMessage(QWidget *parent = nullptr);

    void setMessage(const QString &message);
    void setKind(std::optional<FeedbackKind> kind);
    QString message() const { return m_message; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void schedule();

    QString m_message;
    // The text as it stood after the last decided turn (empty included).
    QString m_posted;
    std::optional<FeedbackKind> m_kind;
};

// A modal view in the notice overlay style: dimming barrier that does not close on a tap and
// a focus scope around the view. Not part of the notice queue.
class CentralDialog : public QWidget
{
    Q_OBJECT

public:
    // Delivers the first result only; later calls do nothing.
    void close(const QVariant &result);
    bool isDone() const { return m_done; }
    // Completes with the result of close (an invalid value when the dialog went away unclosed).
    QFuture<QVariant> result() { return m_promise.future(); }
    ~CentralDialog() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend CentralDialog *openCentralDialog(QWidget *, const std::function<QWidget *(QWidget *, CentralDialog *)> &);
    explicit CentralDialog(QWidget *area);
    bool m_done = false;
    QPromise<QVariant> m_promise;
};

// Opens the dialog in the nearest overlay; null when there is none.
CentralDialog *openCentralDialog(QWidget *context, const std::function<QWidget *(QWidget *, CentralDialog *)> &builder);

// Shows the view that builder makes (given its parent and the close operation) and completes
// with the value passed to close first; absent when there is no overlay or close got none.
template <typename T>
QCoro::Task<std::optional<T>>
showCentralDialog(QWidget *context,
                  std::function<QWidget *(QWidget *parent, std::function<void(std::optional<T>)> close)> builder)
{
    CentralDialog *dialog = openCentralDialog(context, [&builder](QWidget *parent, CentralDialog *d) {
        QPointer<CentralDialog> guard(d);
        return builder(parent, [guard](std::optional<T> result) {
            if (guard)
                guard->close(result ? QVariant::fromValue(*result) : QVariant());
        });
    });
    if (!dialog)
        co_return std::nullopt;
    // A future rather than a signal: the dialog is deleted as soon as it closes.
    QFuture<QVariant> pending = dialog->result();
    const QVariant result = co_await pending;
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.value<T>();
}

} // namespace korvik::forms
