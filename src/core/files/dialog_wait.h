#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QDialog;
class QWidget;

namespace korvik::files {

// The parent for a new dialog: the active window, unless it is already hidden (a dialog on
// its way out), which would take the new dialog with it when it is deleted.
QWidget *dialogParent();

// Opens the dialog with open(), never a nested event loop, and completes when it is done:
// true for an accept. `onAccepted` runs in the `finished` handler, while the dialog still
// holds its choice. The dialog deletes itself afterwards. The wait also ends (as a cancel)
// when the dialog's parent takes it down first, which `finished` alone would never report.
QCoro::Task<bool> openDialog(QDialog *dialog, std::function<void()> onAccepted = {});

} // namespace korvik::files
