/*
 * Serves account requests: each handler reads the JSON body, checks its members, calls a prepared
 * SQL statement on a leased connection and answers with JSON. Handlers refuse a request by
 * throwing AuthError, which the wrapper made in install() turns into the answer. Sign-up with
 * automatic confirmation and both token grants end in answerSession(), which pairs a signed access
 * token with a random refresh token. The database is sent only the SHA-256 digest of a refresh
 * token. Requests that act on an existing session go through requireCaller() before they touch the
 * user's data.
 */
#include "backend/auth_endpoints.h"

#include "backend/api_answers.h"
#include "backend/backend_context.h"
#include "backend/crypto.h"
#include "backend/password_hasher.h"

#include <httplib.h>

#include <algorithm>
#include <ctime>

namespace korvik::backend {

namespace {

using Json = nlohmann::ordered_json;

// Counted in bytes, not characters, and tested before a password is hashed for storage, which
// bounds that work.
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr std::size_t kMaxMetadataBytes = 16 * 1024;

// Columns are read by position: 0 id, 1 password hash, 2 confirmed, 3 banned. Without coalesce, a
// user with no ban date would give NULL instead of false in the last one.
const std::string kFindUser = "SELECT id, encrypted_password, email_confirmed_at IS NOT NULL,"
                              " coalesce(banned_until > now(), false) FROM auth.users WHERE email = $1";
const std::string kSignIn = "SELECT auth.sign_in($1, $2, $3)";
const std::string kSignUp = "SELECT auth.sign_up($1, $2, $3, $4, $5, $6, $7, $8)";
const std::string kRefresh = "SELECT auth.refresh_session($1, $2)";
// With the user's id, for the request log: one statement, so one round trip still.
const std::string kRecover = "SELECT (SELECT id FROM auth.users WHERE email = $1), auth.note_recovery($1, $2, $3)";
const std::string kPasswordHash = "SELECT encrypted_password FROM auth.users WHERE id = $1";
const std::string kSetPassword = "SELECT auth.set_password($1, $2)";
const std::string kSignOut = "SELECT auth.sign_out($1, $2, $3)";
// What a sign-up of a known address answers while confirmations are on: a user that looks
// new, so that sign-up does not tell which addresses have an account.
const std::string kDecoyUser = "SELECT auth.user_json(ROW(gen_random_uuid(), $1::text, '$argon2id$', '{}', NULL, now(),"
                               " NULL, NULL, NULL, now(), now())::auth.users)";

// bytea in PostgreSQL's hex text form.
std::string byteaText(const std::string &bytes)
{
    // A 32-byte digest becomes 66 characters: the two of the prefix and 64 hex digits.
    return "\\x" + crypto::toHex(bytes);
}

// A missing member and an explicit null both give an empty string, so callers test empty() for
// required members. Any other type, such as a number, is refused with 400.
std::string stringMember(const Json &body, const char *name)
{
    const auto it = body.find(name);
    if (it == body.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw AuthError(400, "validation_failed", std::string(name) + " must be a string");
    return it->get<std::string>();
}

// The PKCE challenge of a sign-up or reset request, when one came: [challenge, method].
std::pair<std::optional<std::string>, std::optional<std::string>> pkceChallenge(const Json &body)
{
    std::string challenge = stringMember(body, "code_challenge");
    std::string method = stringMember(body, "code_challenge_method");
    // Neither member means no PKCE, and both results stay without a value. If just one is sent,
    // the checks below refuse the request.
    if (challenge.empty() && method.empty())
        return {};
    std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // The limits are those PKCE sets for a verifier, which "plain" sends as it is. An "s256"
    // challenge, 32 digest bytes in unpadded base64url, has exactly the minimum of 43 characters.
    const bool wellFormed = challenge.size() >= 43 && challenge.size() <= 128 &&
                            std::all_of(challenge.begin(), challenge.end(), [](unsigned char c) {
                                return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
                            });
    if (!wellFormed || (method != "s256" && method != "plain"))
        throw AuthError(400, "validation_failed", "PKCE flow requires code_challenge_method and code_challenge");
    return {challenge, method};
}

// 256 random bits as URL-safe text. The caller must pass the text on to the client, since the
// digest sent to the database cannot be turned back into it.
std::string newRefreshToken()
{
    return crypto::base64UrlEncode(crypto::randomBytes(32));
}

// Expects a result with at least one row whose first column holds the JSON, as a SELECT of a
// single function call gives.
Json parsed(const PgResult &result)
{
    return databaseJson(result.text(0, 0));
}

} // namespace

AuthEndpoints::AuthEndpoints(BackendContext &context) : m_context(context) {}

// Trims and lowercases the argument in place, so that one address always has one spelling for the
// lookups. The changes remain even when it returns false, and error messages then quote the
// altered text.
bool AuthEndpoints::normalizeEmail(std::string &email)
{
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    email.erase(email.begin(), std::find_if(email.begin(), email.end(), notSpace));
    email.erase(std::find_if(email.rbegin(), email.rend(), notSpace).base(), email.end());
    std::transform(email.begin(), email.end(), email.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::size_t at = email.find('@');
    // The tests for a missing or leading '@' come before the search from at + 1, which relies on a
    // real position.
    if (email.size() > 254 || at == 0 || at == std::string::npos || email.find('@', at + 1) != std::string::npos ||
        std::any_of(email.begin(), email.end(), [](unsigned char c) { return std::isspace(c) || c < 0x20; }))
        return false;
    const std::size_t dot = email.find('.', at + 1);
    return dot != std::string::npos && dot > at + 1 && email.back() != '.';
}

Json AuthEndpoints::weakPasswordReasons(const std::string &password)
{
    Json reasons = Json::array();
    // Both reasons can apply at once: "abc" gives "length" and "characters", "abcdefgh" only the
    // latter. Length is in bytes, so a letter outside ASCII counts more than once in UTF-8.
    if (password.size() < 8)
        reasons.push_back("length");
    const bool letter = std::any_of(password.begin(), password.end(), [](unsigned char c) { return std::isalpha(c); });
    const bool digit = std::any_of(password.begin(), password.end(), [](unsigned char c) { return std::isdigit(c); });
    if (!letter || !digit)
        reasons.push_back("characters");
    return reasons;
}

std::optional<std::string> AuthEndpoints::sessionEnd() const
{
    // A time box of zero or less means sessions have no fixed end, passed on as no value.
    if (m_context.settings.sessionTimeboxSeconds <= 0)
        return std::nullopt;
    const std::time_t end = std::time_t(unixNow() + m_context.settings.sessionTimeboxSeconds);
    std::tm utc{};
    // gmtime_r fills a local struct, whereas gmtime shares one buffer between the threads that
    // serve requests. The "+00" in the format below marks the text as UTC, so the database's time
    // zone setting does not shift it.
    gmtime_r(&end, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S+00", &utc);
    return std::string(text);
}

void AuthEndpoints::install(httplib::Server &server)
{
    // Wraps a member function so that admit() runs first and an AuthError becomes an answer. Other
    // exceptions pass through to the HTTP server. The returned handlers keep `this`, so this
    // object and its context must outlive the server's use of them.
    const auto bind = [this](void (AuthEndpoints::*handler)(const httplib::Request &, httplib::Response &)) {
        return [this, handler](const httplib::Request &request, httplib::Response &response) {
            if (!m_context.admit(request, response))
                return;
            try {
                (this->*handler)(request, response);
            } catch (const AuthError &error) {
                answerAuthError(request, response, error);
            }
        };
    };
    server.Post("/auth/v1/signup", bind(&AuthEndpoints::signUp));
    server.Post("/auth/v1/token", bind(&AuthEndpoints::token));
    server.Post("/auth/v1/recover", bind(&AuthEndpoints::recover));
    server.Get("/auth/v1/user", bind(&AuthEndpoints::readUser));
    server.Put("/auth/v1/user", bind(&AuthEndpoints::updateUser));
    server.Post("/auth/v1/logout", bind(&AuthEndpoints::signOut));
    server.Get("/auth/v1/health", [this](const httplib::Request &request, httplib::Response &response) {
        if (!m_context.admit(request, response))
            return;
        answerJson(response, 200, {{"name", "korvik_backend"}, {"description", "Trevalo - Korvik account backend"}});
    });
}

// `opened` must hold "user" and "session_id", so callers rule out an "error" answer first. The
// time is read once, which makes "expires_at" equal the "exp" claim inside the token: both are now
// plus the lifetime.
void AuthEndpoints::answerSession(httplib::Response &response, const Json &opened, const std::string &refreshToken)
{
    const Json &user = opened["user"];
    const std::int64_t now = unixNow();
    answerJson(response, 200,
               {{"access_token", m_context.tokens.issue(user, opened["session_id"].get<std::string>(), now)},
                {"token_type", "bearer"},
                {"expires_in", m_context.tokens.lifetimeSeconds()},
                {"expires_at", now + m_context.tokens.lifetimeSeconds()},
                {"refresh_token", refreshToken},
                {"user", user}});
}

void AuthEndpoints::signUp(const httplib::Request &request, httplib::Response &response)
{
    const Json body = jsonObjectBody(request);
    std::string email = stringMember(body, "email");
    const std::string password = stringMember(body, "password");
    if (email.empty() || password.empty())
        throw AuthError(400, "validation_failed", "Signup requires a valid email and password");
    if (!normalizeEmail(email))
        throw AuthError(400, "email_address_invalid", "Email address \"" + email + "\" is invalid");
    if (password.size() > kMaxPasswordBytes)
        throw AuthError(400, "validation_failed", "Password is too long");
    // 422 rather than 400, with the reasons as an extra member, so a client can tell which rule
    // failed without reading the message.
    if (const Json reasons = weakPasswordReasons(password); !reasons.empty())
        throw AuthError(422, "weak_password", "Password should be at least 8 characters and contain letters and digits",
                        {{"weak_password", {{"reasons", reasons}}}});
    Json metadata = Json::object();
    if (const auto data = body.find("data"); data != body.end() && !data->is_null()) {
        // The limit applies to the compact dump, so whitespace in the request does not count
        // toward it.
        if (!data->is_object() || data->dump().size() > kMaxMetadataBytes)
            throw AuthError(400, "validation_failed", "data must be a JSON object of at most 16 KiB");
        metadata = *data;
    }
    const auto [challenge, method] = pkceChallenge(body);

    // Hashed before the lease below, so no pooled connection is held while this runs.
    const std::string hash = PasswordHasher::hash(password);
    const bool confirmed = m_context.settings.autoconfirm;
    // Only a confirmed sign-up opens a session at once. Otherwise the token stays empty, no digest
    // is sent, and the answer further down is the bare user.
    const std::string refreshToken = confirmed ? newRefreshToken() : std::string();
    auto connection = m_context.pool.lease();
    const Json created =
        parsed((*connection)
                   ->execPrepared("sign_up", kSignUp,
                                  {email, hash, metadata.dump(), confirmed ? "true" : "false", challenge, method,
                                   confirmed ? std::optional(byteaText(crypto::sha256(refreshToken))) : std::nullopt,
                                   sessionEnd()}));
    // With automatic confirmation the refusal is open, since a successful sign-up would visibly
    // return a session anyway. Without it, the known address gets the same status as a new one.
    if (created.contains("error")) {
        if (confirmed)
            throw AuthError(422, "user_already_exists", "User already registered");
        // The decoy statement fills a row of auth.users by position, so a change to that table's
        // columns has to be repeated there. Its id is random and differs on each call.
        answerJson(response, 200, parsed((*connection)->execPrepared("decoy_user", kDecoyUser, {email})));
        return;
    }
    if (confirmed)
        answerSession(response, created, refreshToken);
    else
        answerJson(response, 200, created["user"]);
}

void AuthEndpoints::token(const httplib::Request &request, httplib::Response &response)
{
    const std::string grant = request.get_param_value("grant_type");
    const Json body = jsonObjectBody(request);
    // The body is already parsed here, so a malformed one is reported before an unknown grant
    // type. A missing grant_type reads as empty and ends in the last branch.
    if (grant == "password")
        passwordGrant(body, response);
    else if (grant == "refresh_token")
        refreshGrant(body, response);
    else
        throw AuthError(400, "validation_failed", "unsupported_grant_type");
}

void AuthEndpoints::passwordGrant(const Json &body, httplib::Response &response)
{
    std::string email = stringMember(body, "email");
    const std::string password = stringMember(body, "password");
    if (email.empty() || password.empty())
        throw AuthError(400, "validation_failed", "missing email or password");
    // The result is kept instead of refusing at once: a malformed address or overlong password
    // takes the same path through the lookup as an unknown user. normalizeEmail() stands first
    // because the lookup needs its changes to `email`.
    const bool wellFormed = normalizeEmail(email) && password.size() <= kMaxPasswordBytes;

    auto connection = m_context.pool.lease();
    const PgResult found = (*connection)->execPrepared("find_user", kFindUser, {email});
    if (!wellFormed || found.rows() == 0) {
        // Password work is done here too, and code and message match those of a wrong password, so
        // the answer does not tell whether the address has an account.
        PasswordHasher::verifyAgainstNothing(password);
        throw AuthError(400, "invalid_credentials", "Invalid login credentials");
    }
    if (!PasswordHasher::verify(found.text(0, 1), password))
        throw AuthError(400, "invalid_credentials", "Invalid login credentials");
    // Confirmation and ban are looked at only after the password matched; earlier, these answers
    // would reveal the account's state to anyone who knows the address.
    if (found.text(0, 2) != "t")
        throw AuthError(400, "email_not_confirmed", "Email not confirmed");
    if (found.text(0, 3) == "t")
        throw AuthError(400, "user_banned", "User is banned");

    const std::string refreshToken = newRefreshToken();
    const Json opened =
        parsed((*connection)
                   ->execPrepared("sign_in", kSignIn,
                                  {found.text(0, 0), byteaText(crypto::sha256(refreshToken)), sessionEnd()}));
    // The database can still refuse after the checks above, and such an answer has no session for
    // answerSession() to use.
    if (opened.contains("error"))
        throw AuthError(400, "invalid_credentials", "Invalid login credentials");
    answerSession(response, opened, refreshToken);
}

void AuthEndpoints::refreshGrant(const Json &body, httplib::Response &response)
{
    const std::string oldToken = stringMember(body, "refresh_token");
    if (oldToken.empty())
        throw AuthError(400, "validation_failed", "refresh_token is required");
    const std::string newToken = newRefreshToken();
    auto connection = m_context.pool.lease();
    // Old and new digests go in one statement, so the database can exchange them in one step. The
    // new token reaches the client only if that succeeded.
    const Json renewed =
        parsed((*connection)
                   ->execPrepared("refresh_session", kRefresh,
                                  {byteaText(crypto::sha256(oldToken)), byteaText(crypto::sha256(newToken))}));
    if (renewed.contains("error")) {
        const std::string code = renewed["error"];
        // Only the wording is chosen here, and a code other than the three named reads "User
        // Banned". The code itself is passed on unchanged.
        const std::string reason = code == "refresh_token_not_found"      ? "Refresh Token Not Found"
                                   : code == "refresh_token_already_used" ? "Already Used"
                                   : code == "session_expired"            ? "Session Expired"
                                                                          : "User Banned";
        throw AuthError(400, code, "Invalid Refresh Token: " + reason);
    }
    answerSession(response, renewed, newToken);
}

void AuthEndpoints::recover(const httplib::Request &request, httplib::Response &response)
{
    const Json body = jsonObjectBody(request);
    std::string email = stringMember(body, "email");
    if (email.empty())
        throw AuthError(400, "validation_failed", "Password recovery requires an email");
    if (!normalizeEmail(email))
        throw AuthError(400, "email_address_invalid", "Email address \"" + email + "\" is invalid");
    const auto [challenge, method] = pkceChallenge(body);
    // No mail leaves this server: the request log, which keeps the user's id and redirect_to
    // of this request, is the only trace. The answer is the same for unknown addresses.
    auto connection = m_context.pool.lease();
    const PgResult noted = (*connection)->execPrepared("note_recovery", kRecover, {email, challenge, method});
    // The subquery gives NULL for an unknown address, so only a known user is noted in the log.
    if (noted.rows() == 1 && !noted.isNull(0, 0))
        m_context.log.noteUser(&request, noted.text(0, 0));
    answerJson(response, 200, Json::object());
}

namespace {

// Turns a refused identity into an exception, so handlers can go on as if the caller were known. A
// request without a token gets 401; a bad token, user or session gets 403.
Caller requireCaller(BackendContext &context, const httplib::Request &request)
{
    auto identity = identifyCaller(context, request);
    if (const auto *failure = std::get_if<IdentityFailure>(&identity))
        throw AuthError(failure->code == "no_authorization" ? 401 : 403, failure->code, failure->message);
    return std::get<Caller>(std::move(identity));
}

} // namespace

void AuthEndpoints::readUser(const httplib::Request &request, httplib::Response &response)
{
    // This is the user as the database returned it during the session check, not the copy inside
    // the token, which may be older.
    answerJson(response, 200, requireCaller(m_context, request).user);
}

void AuthEndpoints::updateUser(const httplib::Request &request, httplib::Response &response)
{
    const Caller caller = requireCaller(m_context, request);
    const Json body = jsonObjectBody(request);
    // contains() is also true for null, so even "email": null is refused rather than silently
    // ignored.
    for (const char *other : {"email", "phone", "data"})
        if (body.contains(other))
            throw AuthError(422, "validation_failed", "Only the password can be updated");
    // With nothing to change, the current user is the answer. A null password does not end here:
    // it reads as empty and fails as weak below.
    if (!body.contains("password")) {
        answerJson(response, 200, caller.user);
        return;
    }
    const std::string password = stringMember(body, "password");
    if (password.size() > kMaxPasswordBytes)
        throw AuthError(400, "validation_failed", "Password is too long");
    if (const Json reasons = weakPasswordReasons(password); !reasons.empty())
        throw AuthError(422, "weak_password", "Password should be at least 8 characters and contain letters and digits",
                        {{"weak_password", {{"reasons", reasons}}}});
    const std::string current = stringMember(body, "current_password");
    if (current.empty())
        throw AuthError(400, "reauthentication_needed", "Password update requires the current password");

    auto connection = m_context.pool.lease();
    const PgResult stored = (*connection)->execPrepared("password_hash", kPasswordHash, {caller.claims.userId});
    if (stored.rows() == 0)
        throw AuthError(403, "user_not_found", "User from sub claim in JWT does not exist");
    const std::string hash = stored.text(0, 0);
    // The current password is proven before the new one is compared with the stored hash; in the
    // other order, "same_password" would confirm a guess to someone who holds only a session.
    if (!PasswordHasher::verify(hash, current))
        throw AuthError(400, "reauthentication_not_valid", "Current password is not valid");
    // Compared through verify() because a salted hash of the same password differs each time, so
    // two hashes cannot be compared as text.
    if (PasswordHasher::verify(hash, password))
        throw AuthError(422, "same_password", "New password should be different from the old password.");
    const PgResult updated =
        (*connection)
            ->execPrepared("set_password", kSetPassword, {caller.claims.userId, PasswordHasher::hash(password)});
    answerJson(response, 200, parsed(updated));
}

void AuthEndpoints::signOut(const httplib::Request &request, httplib::Response &response)
{
    // Without a scope only this session ends: a client that leaves it out never signs the
    // user out on other computers by accident.
    const std::string scope = request.has_param("scope") ? request.get_param_value("scope") : "local";
    if (scope != "local" && scope != "global" && scope != "others")
        throw AuthError(400, "validation_failed", "scope must be local, global or others");
    const Caller caller = requireCaller(m_context, request);
    auto connection = m_context.pool.lease();
    (*connection)->execPrepared("sign_out", kSignOut, {caller.claims.userId, caller.claims.sessionId, scope});
    response.status = 204;
}

} // namespace korvik::backend
