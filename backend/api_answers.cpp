/*
 * Turns results and errors into JSON answers, and request bodies and database text into JSON
 * values. A handler throws AuthError, and answerAuthError() later shapes it to the API version the
 * client named; both error forms end in answerJson(), which sets status and content. Unreadable
 * client input becomes an AuthError, while unreadable database text becomes a plain
 * std::runtime_error, which a handler for AuthError does not catch.
 */
#include "backend/api_answers.h"

#include "core/json/json_nesting.h"

#include <httplib.h>

namespace korvik::backend {

namespace {

constexpr const char *kApiVersionHeader = "X-Supabase-Api-Version";
constexpr const char *kApiVersion = "2024-01-01";

} // namespace

AuthError::AuthError(int status_, std::string code_, const std::string &message, nlohmann::ordered_json extra_)
    : std::runtime_error(message), status(status_), code(std::move(code_)), extra(std::move(extra_))
{
}

void answerJson(httplib::Response &response, int status, const nlohmann::ordered_json &body)
{
    response.status = status;
    // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the default handler
    // would throw here, even while an error is being answered.
    response.set_content(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                         "application/json; charset=utf-8");
}

void answerAuthError(const httplib::Request &request, httplib::Response &response, const AuthError &error)
{
    nlohmann::ordered_json body;
    // Dates compare as text: the versions are ISO dates.
    const std::string version = request.get_header_value(kApiVersionHeader);
    // The length test keeps other texts out of the comparison: "x" would sort above any date. A
    // missing header reads as empty and gets the older form, as does "2023-12-31".
    if (version.size() == 10 && version >= kApiVersion) {
        body = {{"code", error.code}, {"message", error.what()}};
        response.set_header(kApiVersionHeader, kApiVersion);
    } else {
        body = {{"code", error.status}, {"error_code", error.code}, {"msg", error.what()}};
    }
    // Added last, so an extra member replaces a standard one of the same name.
    for (const auto &[key, value] : error.extra.items())
        body[key] = value;
    answerJson(response, error.status, body);
}

void answerRestError(httplib::Response &response, int status, const std::string &code, const std::string &message,
                     const nlohmann::ordered_json &details, const nlohmann::ordered_json &hint)
{
    answerJson(response, status, {{"code", code}, {"details", details}, {"hint", hint}, {"message", message}});
}

nlohmann::ordered_json jsonObjectBody(const httplib::Request &request)
{
    if (request.body.empty())
        return nlohmann::ordered_json::object();
    auto parsed = json::parseLimited<nlohmann::ordered_json>(request.body);
    // Tested before the general failure, which would otherwise report excessive nesting as
    // "bad_json".
    if (parsed.failure == json::ParseFailure::tooDeep)
        throw AuthError(400, "validation_failed",
                        "Request body is nested deeper than " + std::to_string(json::kMaxNesting) + " levels");
    // Valid JSON is not enough: a body such as [1] parses but is refused, so callers can look up
    // members directly.
    if (parsed.failure != json::ParseFailure::none || !parsed.value.is_object())
        throw AuthError(400, "bad_json", "Could not parse request body as a JSON object");
    return std::move(parsed.value);
}

nlohmann::ordered_json databaseJson(std::string_view text)
{
    auto parsed = json::parseLimited<nlohmann::ordered_json>(text);
    if (parsed.failure != json::ParseFailure::none)
        throw std::runtime_error("the database answered no readable JSON");
    return std::move(parsed.value);
}

} // namespace korvik::backend
