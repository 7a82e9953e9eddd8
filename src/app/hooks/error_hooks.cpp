#include "app/hooks/error_hooks.h"

#include "core/errors/errors.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QVariant>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace korvik::app {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.app.hooks")

ErrorHandler &handlerSlot()
{
    static ErrorHandler handler;
    return handler;
}

bool g_reporting = false;

// The runner and the application module each link their own copy of this library (the
// module hides its symbols), and the runner's copy is the one its application object's
// notify() reaches. The copy that has a handler therefore publishes a dispatch function
// on the application object, which both share, and a copy without a handler forwards to it.
constexpr char dispatchProperty[] = "korvikErrorDispatch";
using Dispatch = void (*)(int origin, const std::exception_ptr *error);

void dispatchHere(int origin, const std::exception_ptr *error)
{
    reportError(static_cast<ErrorOrigin>(origin), *error);
}

Dispatch publishedDispatch()
{
    const auto *app = QCoreApplication::instance();
    if (!app) {
        return nullptr;
    }
    const QVariant value = app->property(dispatchProperty);
    return value.isValid() ? reinterpret_cast<Dispatch>(value.value<quintptr>()) : nullptr;
}

void publish(bool hasHandler)
{
    auto *app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    if (hasHandler) {
        app->setProperty(dispatchProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&dispatchHere)));
    } else if (publishedDispatch() == &dispatchHere) {
        app->setProperty(dispatchProperty, QVariant());
    }
}

QString demangled(const std::type_info &type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && name ? QString::fromUtf8(name.get()) : QString::fromUtf8(type.name());
}

const char *originName(ErrorOrigin origin)
{
    return origin == ErrorOrigin::Toolkit ? "toolkit" : "async";
}

} // namespace

ErrorHandler setErrorHandler(ErrorHandler handler)
{
    publish(bool(handler));
    return std::exchange(handlerSlot(), std::move(handler));
}

ErrorReport describeError(ErrorOrigin origin, std::exception_ptr error)
{
    ErrorReport report;
    report.origin = origin;
    report.error = error;
    try {
        std::rethrow_exception(error);
    } catch (const korvik::Error &e) {
        report.typeName = e.kind();
        report.message = e.message();
        report.location = QStringLiteral("%1:%2:%3")
                              .arg(QString::fromUtf8(e.where().file_name()))
                              .arg(e.where().line())
                              .arg(e.where().column());
    } catch (const std::exception &e) {
        report.typeName = demangled(typeid(e));
        report.message = QString::fromUtf8(e.what());
    } catch (...) {
        report.typeName = QStringLiteral("UnknownException");
    }
    return report;
}

void reportError(ErrorOrigin origin, std::exception_ptr error) noexcept
{
    if (!error) {
        return;
    }
    try {
        if (!handlerSlot() && !g_reporting) {
            if (const Dispatch remote = publishedDispatch(); remote && remote != &dispatchHere) {
                remote(static_cast<int>(origin), &error);
                return;
            }
        }
        const ErrorReport report = describeError(origin, error);
        if (g_reporting) {
            // The handler itself failed in a way that came back here; do not recurse.
            qCCritical(lc) << "failure while reporting a failure:" << originName(origin) << report.typeName;
            return;
        }
        g_reporting = true;
        struct Reset
        {
            ~Reset() { g_reporting = false; }
        } reset;
        if (const ErrorHandler handler = handlerSlot()) {
            try {
                handler(report);
            } catch (...) {
                qCCritical(lc) << "the error handler threw while handling" << report.typeName;
            }
        }
        if (origin == ErrorOrigin::Toolkit || !handlerSlot()) {
            // The toolkit's default presentation: the console. Only the kind and the place,
            // never the message, which may carry the user's data.
            qCCritical(lc) << "unhandled" << originName(origin) << "failure:" << report.typeName << report.location;
        }
    } catch (...) {
        qCCritical(lc) << "failure while describing a failure";
    }
}

} // namespace korvik::app
