#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvik::backend {

// What a verified access token says about its bearer.
struct AccessTokenClaims
{
    std::string userId;
    std::string sessionId;
    std::int64_t expiresAt = 0; // Unix seconds
};

// HS256 JSON web tokens in the form the hosted service issues ("sub", "session_id", "exp",
// "aud" and "role" "authenticated", "email", the user's metadata). Only HS256 with our secret
// is accepted: a token naming any other algorithm ("none" included) is refused before its
// signature is looked at.
class AccessTokens
{
public:
    AccessTokens(std::string secret, std::string issuer, std::int64_t lifetimeSeconds);

    // user: the user object of the answers ("id", "email", "user_metadata", ...).
    std::string issue(const nlohmann::ordered_json &user, std::string_view sessionId, std::int64_t now) const;

    // The claims of a token signed with our secret that has not expired at `now`; otherwise
    // nothing, with the reason in `failure` (for the answer, never for the log).
    std::optional<AccessTokenClaims> verify(std::string_view token, std::int64_t now, std::string &failure) const;

    std::int64_t lifetimeSeconds() const { return m_lifetime; }

private:
    std::string m_secret;
    std::string m_issuer;
    std::int64_t m_lifetime;
};

// "8-4-4-4-12" lower- or upper-case hex.
bool isUuid(std::string_view text);

} // namespace korvik::backend
