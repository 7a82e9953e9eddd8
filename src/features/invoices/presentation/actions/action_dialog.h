#pragma once

// The dialogs of the document actions: a card on the page stack of the screen, whose live part
// is rebuilt from a small state by one refresh function, closed with a result.
//
//   auto state = std::make_shared<State>();
//   const QVariant result = co_await pushActionDialog(screen, "paidMarkDialog", [state] { ... });
//   // inside: closeActionDialog(card, true);

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>

class QPushButton;
class QWidget;

namespace korvik::invoices {

// Pushes the card `build` makes as a dialog route on the nearest page stack of `context` and
// completes with the value it was closed with: invalid when closed otherwise (a tap beside it
// and Escape, when `dismissible`), and at once without a page stack.
QCoro::Task<QVariant> pushActionDialog(QWidget *context, QString name, std::function<QWidget *()> build,
                                       bool dismissible = true);
// Closes the dialog that holds `inside` with `result`.
void closeActionDialog(QWidget *inside, QVariant result = {});

// A text button (the dialog's way out) and a filled one (its confirmation).
QPushButton *makeTextButton(const QString &label, const QString &objectName);
QPushButton *makeFilledButton(const QString &label, const QString &objectName);

// A tappable row: the title over the value, with a calendar glyph at its end.
QPushButton *makeDateRow(const QString &objectName);
void setDateRowText(QPushButton *row, const QString &title, const QString &value);

} // namespace korvik::invoices
