#pragma once

// The application object of the program. Its notify() is the toolkit's error hook: an
// exception that escapes a slot or an event handler (a click, a timer, a queued call) is
// caught here and handed to reportError() instead of unwinding through the event loop, and
// the program goes on. The runner creates it in place of a plain QApplication.

#include <QApplication>

namespace korvik::app {

class KorvikApplication : public QApplication
{
    Q_OBJECT

public:
    KorvikApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// Makes std::terminate report the failure that caused it (when there is one) before the
// process ends. It cannot keep the program alive; it only leaves a trace.
void installTerminateHook();

} // namespace korvik::app
