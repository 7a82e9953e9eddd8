#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QFrame;
class QWidget;

namespace korvik::forms {

// The card of a modal dialog on a page stack: the title in the large title style, then the
// content the caller adds to its layout. 360 to 560 wide.
QFrame *makeDialogCard(const QString &title, const QString &objectName);

// Asks a yes-or-no question as a dialog on the nearest page stack of `context`: the title,
// the text, a text button `cancelLabel` (no) and a filled button `confirmLabel` (yes), keyed
// objectName + "-cancel" and objectName + "-confirm". Escape or a tap beside the dialog counts
// as no, and so does a context without a page stack.
QCoro::Task<bool> showConfirmationDialog(QWidget *context, QString title, QString text,
                                         QString confirmLabel = QStringLiteral("Potvrdi"),
                                         QString cancelLabel = QStringLiteral("Otkaži"),
                                         QString objectName = QStringLiteral("confirmationDialog"));

} // namespace korvik::forms
