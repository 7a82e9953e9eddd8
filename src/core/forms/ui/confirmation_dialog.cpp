/*
 * Provides the basic dialog card and a yes-or-no question with labels and object names chosen by
 * the caller. The question's card is layered: makeQuestionCard adds text and a button row to the
 * card from makeDialogCard, and the builder here adds the two buttons. A click pops the route with
 * true or false, which resumes the waiting coroutine.
 */
#include "core/forms/ui/confirmation_dialog.h"

#include "app/navigation/navigator.h"
#include "core/forms/ui/confirm_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::forms {

using app::navigation::Navigator;
using app::navigation::RouteSpec;

// The card is returned without a parent, so the caller must see that something takes ownership of
// it.
QFrame *makeDialogCard(const QString &title, const QString &objectName)
{
    auto *card = new QFrame;
    card->setObjectName(objectName);
    card->setProperty("card", true);
    card->setAutoFillBackground(true);
    card->setBackgroundRole(QPalette::Base);
    card->setMinimumWidth(360);
    card->setMaximumWidth(560);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    auto *heading = new QLabel(title, card);
    // Child names derive from the card's: "confirmDialog" gives "confirmDialog-title".
    heading->setObjectName(objectName + QStringLiteral("-title"));
    heading->setProperty("textStyle", QStringLiteral("titleLarge"));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    return card;
}

QCoro::Task<bool> showConfirmationDialog(QWidget *context, QString title, QString text, QString confirmLabel,
                                         QString cancelLabel, QString objectName)
{
    QPointer<Navigator> navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return false;
    // The builder holds copies of the strings, so it does not depend on this coroutine's frame
    // when the route runs it.
    auto build = [title, text, confirmLabel, cancelLabel, objectName]() -> QWidget * {
        QHBoxLayout *buttons = nullptr;
        QFrame *card = makeQuestionCard(objectName, title, text, buttons);
        auto *cancel = new QPushButton(cancelLabel, card);
        cancel->setObjectName(objectName + QStringLiteral("-cancel"));
        cancel->setProperty("variant", QStringLiteral("text"));
        auto *confirm = new QPushButton(confirmLabel, card);
        confirm->setObjectName(objectName + QStringLiteral("-confirm"));
        auto answerWith = [](QPushButton *button, bool answer) {
            QObject::connect(button, &QPushButton::clicked, button, [button, answer] {
                if (Navigator *own = Navigator::of(button))
                    own->pop(QVariant(answer));
            });
        };
        answerWith(cancel, false);
        answerWith(confirm, true);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        // Focus starts on yes, whereas confirmAction starts on cancel; use that one for actions
        // that cannot be undone.
        confirm->setFocus(Qt::OtherFocusReason);
        return card;
    };
    RouteSpec spec = RouteSpec::dialog(std::move(build), true, objectName);
    const QVariant answer = co_await navigator->push(std::move(spec));
    co_return answer.isValid() && answer.toBool();
}

} // namespace korvik::forms
