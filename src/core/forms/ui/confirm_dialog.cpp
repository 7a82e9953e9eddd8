/*
 * Asks a yes-or-no question as a dialog route and turns its result into a bool. confirmAction
 * pushes a route whose builder makes the card, then waits; the clicked button pops that route with
 * its answer, which resumes the wait. The card without its answer buttons comes from
 * makeQuestionCard, which other dialogs share.
 */
#include "core/forms/ui/confirm_dialog.h"

#include "app/navigation/navigator.h"
#include "core/forms/ui/confirmation_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::forms {

using app::navigation::Navigator;
using app::navigation::RouteSpec;

namespace {

QPushButton *answerButton(const QString &text, bool answer, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    if (!answer)
        button->setProperty("variant", QStringLiteral("text"));
    // The navigator is looked up at the click, from the button's place in the widget tree at that
    // time. As the connection's context, the button also takes the connection with it when it is
    // destroyed.
    QObject::connect(button, &QPushButton::clicked, button, [button, answer] {
        if (Navigator *navigator = Navigator::of(button))
            navigator->pop(QVariant(answer));
    });
    return button;
}

QWidget *buildDialog(const QString &title, const QString &text, const QString &confirmLabel)
{
    QHBoxLayout *buttons = nullptr;
    QFrame *card = makeQuestionCard(QStringLiteral("confirmDialog"), title, text, buttons);
    // The safe answer has the focus, so Enter never deletes by accident.
    QPushButton *cancel = answerButton(QStringLiteral("Otkaži"), false, QStringLiteral("confirmDialogCancel"), card);
    buttons->addWidget(cancel);
    buttons->addWidget(answerButton(confirmLabel, true, QStringLiteral("confirmDialogAccept"), card));
    cancel->setFocus(Qt::OtherFocusReason);
    return card;
}

} // namespace

QFrame *makeQuestionCard(const QString &objectName, const QString &title, const QString &text, QHBoxLayout *&buttons)
{
    QFrame *card = makeDialogCard(title, objectName);
    // Relies on makeDialogCard giving the card a QVBoxLayout; with another layout type this
    // unchecked cast would be undefined behaviour.
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    auto *body = new QLabel(text, card);
    body->setWordWrap(true);
    body->setProperty("textStyle", QStringLiteral("bodyMedium"));
    layout->addWidget(body);
    buttons = new QHBoxLayout;
    // The leading stretch pushes the buttons added later to the right edge.
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return card;
}

QCoro::Task<bool> confirmAction(QWidget *context, QString title, QString text, QString confirmLabel)
{
    QPointer<Navigator> navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return false;
    auto build = [title, text, confirmLabel] { return buildDialog(title, text, confirmLabel); };
    RouteSpec spec = RouteSpec::dialog(std::move(build), true, QStringLiteral("confirmDialog"));
    const QVariant answer = co_await navigator->push(std::move(spec));
    // A dialog closed without an answer yields an invalid value, which counts as no.
    co_return answer.isValid() && answer.toBool();
}

} // namespace korvik::forms
