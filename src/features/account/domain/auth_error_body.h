#pragma once

#include <QByteArray>
#include <QString>

namespace korvik::account {

// What an error answer of the authentication service says: its code ("invalid_credentials",
// "weak_password", ...; empty when it names none) and its message. Read from both of the
// service's forms, {"code": "<code>", "message"} and {"code": <status>, "error_code":
// "<code>", "msg"}, and from the OAuth form {"error", "error_description"}. Any other body
// (not JSON, HTML of a proxy) gives an empty code.
struct AuthErrorBody
{
    QString code;
    QString message;

    static AuthErrorBody parse(const QByteArray &body);
};

} // namespace korvik::account
