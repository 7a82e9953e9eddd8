/*
 * Turns the signals of a QDialog into a result a coroutine can await. The finished and destroyed
 * handlers share one Outcome, and the first of them to run completes the wait.
 */
#include "core/files/dialog_wait.h"

#include <QApplication>
#include <QDialog>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <memory>
#include <utility>

namespace korvik::files {

QWidget *dialogParent()
{
    QWidget *parent = QApplication::activeWindow();
    return parent && parent->isVisible() ? parent : nullptr;
}

QCoro::Task<bool> openDialog(QDialog *dialog, std::function<void()> onAccepted)
{
    struct Outcome
    {
        QPromise<void> promise;
        bool settled = false;
        bool accepted = false;
        void settle()
        {
            // A normal close gets here twice, from finished and then from destroyed after
            // deleteLater(); only the first call may finish the promise.
            if (!std::exchange(settled, true))
                promise.finish();
        }
    };
    auto outcome = std::make_shared<Outcome>();
    outcome->promise.start();
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [outcome, dialog, onAccepted = std::move(onAccepted)](int result) {
                         outcome->accepted = result == QDialog::Accepted;
                         if (outcome->accepted && onAccepted)
                             onAccepted();
                         // Settled after onAccepted has run, so the waiting coroutine resumes with
                         // the choice already stored.
                         outcome->settle();
                         dialog->deleteLater();
                     });
    QObject::connect(dialog, &QObject::destroyed, [outcome] { outcome->settle(); });
    const QFuture<void> done = outcome->promise.future();
    dialog->open();
    co_await done;
    co_return outcome->accepted && outcome->settled;
}

} // namespace korvik::files
