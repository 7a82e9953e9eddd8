/*
 * Signs and checks HS256 JSON web tokens with one shared secret. issue() encodes the claims behind
 * a fixed header and appends an HMAC over that text; verify() splits such a text again and tests
 * form, algorithm, signature, claims and expiry in that order. Nothing in the object changes after
 * construction, and the current time comes in as an argument, so callers must use one clock in
 * Unix seconds for both.
 */
#include "backend/access_tokens.h"

#include "backend/crypto.h"

#include "core/json/json_nesting.h"

#include <nlohmann/json.hpp>

namespace korvik::backend {

namespace {

const std::string kHeader = crypto::base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");

} // namespace

bool isUuid(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The hyphens follow groups of 8, 4, 4 and 4 digits, hence 8, 8+5=13, 18 and 23; the last
        // 12 digits fill positions 24 to 35.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

AccessTokens::AccessTokens(std::string secret, std::string issuer, std::int64_t lifetimeSeconds)
    : m_secret(std::move(secret)), m_issuer(std::move(issuer)), m_lifetime(lifetimeSeconds)
{
}

// "id" is required and at() throws without it, while missing metadata becomes {}. With now = 1000
// and a lifetime of 3600, "iat" is 1000 and "exp" 4600.
std::string AccessTokens::issue(const nlohmann::ordered_json &user, std::string_view sessionId, std::int64_t now) const
{
    nlohmann::ordered_json claims = {
        {"iss", m_issuer},
        {"sub", user.at("id")},
        {"aud", "authenticated"},
        {"exp", now + m_lifetime},
        {"iat", now},
        {"email", user.value("email", std::string())},
        {"phone", ""},
        {"app_metadata", user.value("app_metadata", nlohmann::ordered_json::object())},
        {"user_metadata", user.value("user_metadata", nlohmann::ordered_json::object())},
        {"role", "authenticated"},
        {"aal", "aal1"},
        {"amr", nlohmann::ordered_json::array({{{"method", "password"}, {"timestamp", now}}})},
        {"session_id", std::string(sessionId)},
        {"is_anonymous", false},
    };
    // The HMAC covers the encoded text, not the JSON, so verify() can recompute it from the token
    // as received without serializing anything again.
    const std::string signingInput = kHeader + '.' + crypto::base64UrlEncode(claims.dump());
    return signingInput + '.' + crypto::base64UrlEncode(crypto::hmacSha256(m_secret, signingInput));
}

std::optional<AccessTokenClaims> AccessTokens::verify(std::string_view token, std::int64_t now,
                                                      std::string &failure) const
{
    const std::size_t firstDot = token.find('.');
    // For "aa.bb.cc" the dots are at 2 and 5, so the payload is substr(3, 2). Without a first dot
    // npos carries over, and a third dot is refused as well.
    const std::size_t secondDot = firstDot == std::string_view::npos ? firstDot : token.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos || token.find('.', secondDot + 1) != std::string_view::npos) {
        failure = "token is malformed";
        return std::nullopt;
    }
    std::string headerText, payloadText, signature;
    if (!crypto::base64UrlDecode(token.substr(0, firstDot), headerText) ||
        !crypto::base64UrlDecode(token.substr(firstDot + 1, secondDot - firstDot - 1), payloadText) ||
        !crypto::base64UrlDecode(token.substr(secondDot + 1), signature)) {
        failure = "token is malformed";
        return std::nullopt;
    }
    const auto header = json::parseLimited<nlohmann::json>(headerText).value;
    // The contains() test has to come first: operator[] on a const object has no defined result
    // for a missing key.
    if (!header.is_object() || !header.contains("alg") || header["alg"] != "HS256") {
        failure = "signing method is not HS256";
        return std::nullopt;
    }
    const std::string expected = crypto::hmacSha256(m_secret, token.substr(0, secondDot));
    // A plain == may stop at the first differing byte, and its timing would then tell how much of
    // a guessed signature is right.
    if (!crypto::constantTimeEquals(expected, signature)) {
        failure = "signature is invalid";
        return std::nullopt;
    }
    const auto payload = json::parseLimited<nlohmann::json>(payloadText).value;
    if (!payload.is_object()) {
        failure = "token has invalid claims";
        return std::nullopt;
    }
    // A missing claim and one that is not a string both read as empty, which then fails the UUID
    // and equality tests below. An "aud" given as an array is therefore refused too.
    const auto text = [&payload](const char *name) -> std::string {
        const auto it = payload.find(name);
        return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto exp = payload.find("exp");
    if (exp == payload.end() || !exp->is_number_integer()) {
        failure = "token has invalid claims";
        return std::nullopt;
    }
    AccessTokenClaims claims{text("sub"), text("session_id"), exp->get<std::int64_t>()};
    if (!isUuid(claims.userId) || !isUuid(claims.sessionId) || text("role") != "authenticated" ||
        text("aud") != "authenticated") {
        failure = "token has invalid claims";
        return std::nullopt;
    }
    // The token ends at its expiry second, without leeway: one with "exp" 4600 passes at 4599 and
    // fails at 4600.
    if (claims.expiresAt <= now) {
        failure = "token is expired";
        return std::nullopt;
    }
    return claims;
}

} // namespace korvik::backend
