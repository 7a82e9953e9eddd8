#pragma once

#include "backend/access_tokens.h"
#include "backend/pg.h"
#include "backend/request_log.h"
#include "backend/server_settings.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <variant>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace korvik::backend {

// What the request handlers share.
struct BackendContext
{
    ServerSettings settings;
    PgPool pool;
    AccessTokens tokens;
    RequestLog log;
    // Run first by every endpoint handler: false when it has answered the request itself
    // (no or a wrong API key, a scripted fault).
    std::function<bool(const httplib::Request &, httplib::Response &)> admit;
};

// The bearer of a verified access token whose user and session are still valid.
struct Caller
{
    AccessTokenClaims claims;
    nlohmann::ordered_json user;
};

// Why a request's identity was refused: "no_authorization", "bad_jwt", "user_not_found",
// "user_banned", "session_not_found" or "session_expired", and a message.
struct IdentityFailure
{
    std::string code;
    std::string message;
};

// Checks the "Authorization: Bearer" token of a request: signature, expiry, then (in the
// database) that its user exists and is not banned and its session is the user's and open.
std::variant<Caller, IdentityFailure> identifyCaller(BackendContext &context, const httplib::Request &request);

// The token of the request's "Authorization: Bearer" header; empty without one.
std::string bearerToken(const httplib::Request &request);

std::int64_t unixNow();

} // namespace korvik::backend
