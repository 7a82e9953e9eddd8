#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace korvik::backend {

// A refused authentication request: HTTP status, error code and message.
class AuthError : public std::runtime_error
{
public:
    AuthError(int status, std::string code, const std::string &message,
              nlohmann::ordered_json extra = nlohmann::ordered_json::object());
    int status;
    std::string code;
    nlohmann::ordered_json extra; // further members of the answer ("weak_password")
};

void answerJson(httplib::Response &response, int status, const nlohmann::ordered_json &body);

// The authentication service's error form. A client that names API version 2024-01-01 or
// later (header X-Supabase-Api-Version) gets {"code": "<code>", "message"}; older clients get
// {"code": <status>, "error_code": "<code>", "msg"}. Both read the code from there.
void answerAuthError(const httplib::Request &request, httplib::Response &response, const AuthError &error);

// The remote-procedure endpoint's error form: {"code", "details", "hint", "message"}.
void answerRestError(httplib::Response &response, int status, const std::string &code, const std::string &message,
                     const nlohmann::ordered_json &details = nullptr, const nlohmann::ordered_json &hint = nullptr);

// The request body as a JSON object; an empty body counts as {}. Throws AuthError "bad_json",
// or "validation_failed" for a body nested deeper than json::kMaxNesting levels.
nlohmann::ordered_json jsonObjectBody(const httplib::Request &request);

// JSON that this server's own database functions wrote, read through the same limited parse
// as outside JSON. Throws std::runtime_error (an unexpected failure) when it is not JSON.
nlohmann::ordered_json databaseJson(std::string_view text);

} // namespace korvik::backend
