#pragma once

// The global error hooks. Qt has no hook for failures that escape a slot, an event handler
// or a coroutine, so the places that can catch them (KorvikApplication::notify, startTask,
// the terminate handler, the page builders of the navigator) all hand the failure to
// reportError(), which passes it to the one registered handler. Diagnostics registers the
// handler at start-up (checkpoint flush, then the log line); without one, the failure is
// only logged. UI thread only.

#include <QString>

#include <exception>
#include <functional>

namespace korvik::app {

enum class ErrorOrigin {
    Toolkit, // a slot, an event handler, a page build: the toolkit's error hook
    Async,   // a started coroutine task that failed with nobody awaiting it
};

struct ErrorReport
{
    ErrorOrigin origin = ErrorOrigin::Toolkit;
    std::exception_ptr error;
    // korvik::Error::kind() for our own errors, else the demangled C++ type name, or
    // "UnknownException" for a thrown value that is not a std::exception.
    QString typeName;
    // The raw message, for whoever handles the report; never shown as it is: a screen takes
    // userFacingText(error, its fallback) (core/errors/user_text.h).
    QString message;
    // "path:line:column" of the throw for korvik::Error (empty otherwise).
    QString location;
};

using ErrorHandler = std::function<void(const ErrorReport &report)>;

// Replaces the handler and returns the previous one (empty when none was set). Call it
// after the application object exists: the handler is also announced on it, so that
// failures caught by the runner's application object reach it too.
ErrorHandler setErrorHandler(ErrorHandler handler);

// Hands one failure to the handler. Never throws: a handler that throws is logged and
// ignored, and a failure raised while a report is being handled is only logged.
void reportError(ErrorOrigin origin, std::exception_ptr error) noexcept;

// The fields of a report, without handing it to anybody (the fallback view uses it).
ErrorReport describeError(ErrorOrigin origin, std::exception_ptr error);

} // namespace korvik::app
