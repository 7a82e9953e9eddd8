/*
 * Reads an error answer by trying member names in a fixed order and keeping the first non-empty
 * text. A body that does not parse, or is no object, leaves both fields empty.
 */
#include "features/account/domain/auth_error_body.h"

#include "core/errors/errors.h"
#include "core/json/json.h"

namespace korvik::account {

namespace {

QString textOf(const Json &object, const char *name)
{
    const auto it = object.find(name);
    return it == object.end() ? QString() : json::toQString(*it).value_or(QString());
}

} // namespace

AuthErrorBody AuthErrorBody::parse(const QByteArray &body)
{
    AuthErrorBody error;
    Json value;
    try {
        value = json::parse(body);
    } catch (const Error &) {
        return error;
    }
    if (!value.is_object())
        return error;
    // "error_code" goes first because in the form that has it, "code" holds the status instead.
    error.code = textOf(value, "error_code");
    if (error.code.isEmpty())
        error.code = textOf(value, "code");
    if (error.code.isEmpty())
        error.code = textOf(value, "error");
    for (const char *name : {"message", "msg", "error_description"}) {
        error.message = textOf(value, name);
        if (!error.message.isEmpty())
            break;
    }
    return error;
}

} // namespace korvik::account
