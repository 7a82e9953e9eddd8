/*
 * Establishes who sends a request. identifyCaller() takes the bearer token from the header, has
 * its signature and expiry checked locally, and only then asks the database whether user and
 * session still stand. Refusals come back as values, not exceptions, so each caller picks its own
 * HTTP status.
 */
#include "backend/backend_context.h"

#include "backend/api_answers.h"

#include <httplib.h>

#include <chrono>

namespace korvik::backend {

namespace {

const std::string kCheckSession = "SELECT auth.check_session($1, $2)";

std::string messageFor(const std::string &code)
{
    if (code == "user_not_found")
        return "User from sub claim in JWT does not exist";
    if (code == "user_banned")
        return "User is banned";
    if (code == "session_not_found")
        return "Session from session_id claim in JWT does not exist";
    if (code == "session_expired")
        return "Session has expired";
    // An unlisted code serves as its own message, so the answer is never blank for a new one.
    return code;
}

} // namespace

std::int64_t unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string bearerToken(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    // Seven characters are "bearer" and its space, matched in any case: "BEARER abc" gives "abc",
    // while "Bearer" alone is too short.
    if (header.size() < 7)
        return {};
    std::string scheme = header.substr(0, 7);
    for (char &c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "bearer " ? header.substr(7) : std::string();
}

std::variant<Caller, IdentityFailure> identifyCaller(BackendContext &context, const httplib::Request &request)
{
    const std::string token = bearerToken(request);
    if (token.empty())
        return IdentityFailure{"no_authorization", "This endpoint requires a Bearer token"};
    std::string failure;
    auto claims = context.tokens.verify(token, unixNow(), failure);
    // Returning here keeps requests with a bad token from taking a pooled connection.
    if (!claims)
        return IdentityFailure{"bad_jwt", "invalid JWT: unable to parse or verify signature, " + failure};
    auto connection = context.pool.lease();
    const PgResult result =
        (*connection)->execPrepared("check_session", kCheckSession, {claims->userId, claims->sessionId});
    const auto answer = databaseJson(result.text(0, 0));
    if (answer.contains("error")) {
        const std::string code = answer["error"];
        return IdentityFailure{code, messageFor(code)};
    }
    // The claims come from the token, the user from the database, so changes since the token was
    // issued show.
    return Caller{*claims, answer["user"]};
}

} // namespace korvik::backend
