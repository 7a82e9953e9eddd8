#pragma once

#include <nlohmann/json.hpp>

#include <string>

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
    void passwordGrant(const nlohmann::ordered_json &body, httplib::Response &response);
    void refreshGrant(const nlohmann::ordered_json &body, httplib::Response &response);
    void recover(const httplib::Request &request, httplib::Response &response);
    void readUser(const httplib::Request &request, httplib::Response &response);
    void updateUser(const httplib::Request &request, httplib::Response &response);
    void signOut(const httplib::Request &request, httplib::Response &response);

    void answerSession(httplib::Response &response, const nlohmann::ordered_json &opened,
                       const std::string &refreshToken);
    std::optional<std::string> sessionEnd() const;

    BackendContext &m_context;
};

} // namespace korvik::backend
