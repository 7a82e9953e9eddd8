#pragma once

class QApplication;

namespace korvik::design {

// Enter (and Return) on a focused push or tool button presses it, as space does, in every
// window of the application: Qt presses only a dialog's default buttons on Enter, and most
// of the program's questions and pages are not QDialogs. Installed once by the program's root;
// later calls do nothing.
void pressFocusedButtonsOnEnter(QApplication &application);

} // namespace korvik::design
