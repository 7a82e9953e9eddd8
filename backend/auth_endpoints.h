#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace korvik::backend {

struct BackendContext;

// The authentication endpoints under /auth/v1, in the request and answer formats of the
// hosted service: sign-up, password and refresh-token grants, password-reset request, user
// read and password update, sign-out.
class AuthEndpoints
{
public:
    explicit AuthEndpoints(BackendContext &context);
    void install(httplib::Server &server);

    // Shared with the test controls: the rules a new password must meet ("length",
    // "characters"); empty when it meets them.
    static nlohmann::ordered_json weakPasswordReasons(const std::string &password);
    static bool normalizeEmail(std::string &email);

private:
    void signUp(const httplib::Request &request, httplib::Response &response);
    void token(const httplib::Request &request, httplib::Response &response);
    void passwordGrant(const httplib::Request &request, const nlohmann::ordered_json &body,
                       httplib::Response &response);
    void refreshGrant(const nlohmann::ordered_json &body, httplib::Response &response);
    void recover(const httplib::Request &request, httplib::Response &response);
    void readUser(const httplib::Request &request, httplib::Response &response);
    void updateUser(const httplib::Request &request, httplib::Response &response);
    void signOut(const httplib::Request &request, httplib::Response &response);

    void answerSession(httplib::Response &response, const nlohmann::ordered_json &opened,
                       const std::string &refreshToken);
    std::optional<std::string> sessionEnd() const;
    // Counts an attempt of `kind` against the client's address and the e-mail address; throws
    // 429 "over_request_rate_limit" when either is over its limit.
    void takeAttempt(const httplib::Request &request, httplib::Response &response, const char *kind,
                     const std::string &email, std::int64_t limit);
    std::vector<std::string> attemptKeys(const httplib::Request &request, const char *kind,
                                         const std::string &email) const;

    BackendContext &m_context;
};

} // namespace korvik::backend
