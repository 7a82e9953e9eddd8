/*
 * Catches what escapes Qt event delivery and reports it, and puts a reporting step in front of the
 * terminate handler already in place.
 */
#include "app/hooks/korvik_application.h"

#include "app/hooks/error_hooks.h"

#include <cstdlib>
#include <exception>

namespace korvik::app {

KorvikApplication::KorvikApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool KorvikApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportError(ErrorOrigin::Toolkit, std::current_exception());
        return false;
    }
}

void installTerminateHook()
{
    static std::terminate_handler previous = nullptr;
    previous = std::set_terminate([] {
        if (auto error = std::current_exception()) {
            reportError(ErrorOrigin::Toolkit, error);
        }
        if (previous) {
            previous();
        }
        // A terminate handler must not return, so abort() covers a previous handler that is null
        // or comes back.
        std::abort();
    });
}

} // namespace korvik::app
