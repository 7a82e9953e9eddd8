#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QFrame;
class QHBoxLayout;
class QWidget;

namespace korvik::forms {

// Asks before an action that cannot be undone (deleting a client, a catalog item): a dialog
// over the page with the title, the text, "Otkaži" and the confirming button (keyed
// "confirmDialogAccept"). True only when that button was pressed; Escape, a tap beside the
// dialog and "Otkaži" give false, and so does a context without a page stack.
QCoro::Task<bool> confirmAction(QWidget *context, QString title, QString text, QString confirmLabel);

// The card of a central question (this one, the editors' leave question): the title and the
// text over a right-aligned row for the buttons, which the caller adds to `buttons`.
QFrame *makeQuestionCard(const QString &objectName, const QString &title, const QString &text, QHBoxLayout *&buttons);

} // namespace korvik::forms
