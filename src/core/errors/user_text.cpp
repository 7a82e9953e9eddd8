/*
 * Chooses between an error's own message and the caller's fallback, with stored failures unwrapped
 * first and then judged by the same rule.
 */
#include "core/errors/user_text.h"

#include "core/errors/errors.h"

namespace korvik {

QString userFacingText(const std::exception &error, const QString &fallback)
{
    const auto *own = dynamic_cast<const Error *>(&error);
    if (!own || !own->isUserText() || own->message().trimmed().isEmpty())
        return fallback;
    return own->message();
}

QString userFacingText(std::exception_ptr error, const QString &fallback)
{
    if (!error)
        return fallback;
    // An exception_ptr gives no direct access to its object, so it is thrown again and caught by
    // type.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return userFacingText(caught, fallback);
    } catch (...) {
        return fallback;
    }
}

} // namespace korvik
