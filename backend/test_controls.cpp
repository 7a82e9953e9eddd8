/*
 * Gives tests HTTP routes to create users directly, queue scripted faults and read the recent log.
 * Requests are checked here and refused with an AuthError, which the route handlers turn into the
 * answer. Faults go into a FaultBoard shared by reference, where add and take lock the same mutex,
 * so they may be called from different request threads.
 */
#include "backend/test_controls.h"

#include "backend/api_answers.h"
#include "backend/auth_endpoints.h"
#include "backend/backend_context.h"
#include "backend/password_hasher.h"

#include <httplib.h>

namespace korvik::backend {

namespace {

using Json = nlohmann::ordered_json;

// The parameters are, in order, the e-mail address, password hash, metadata as JSON text and the
// confirmed flag as text; execPrepared below must pass them in this order.
const std::string kCreateUser = "SELECT auth.sign_up($1, $2, $3, $4, NULL, NULL, NULL, NULL)";

} // namespace

void FaultBoard::add(const std::string &path, ScriptedFault fault)
{
    std::lock_guard lock(m_mutex);
    m_faults[path].push_back(std::move(fault));
}

std::optional<ScriptedFault> FaultBoard::take(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_faults.find(path);
    // A path whose faults are used up keeps its empty queue in the map, so both cases mean that no
    // fault is waiting. With two faults queued, the third call gets nullopt.
    if (it == m_faults.end() || it->second.empty())
        return std::nullopt;
    ScriptedFault fault = std::move(it->second.front());
    it->second.pop_front();
    return fault;
}

TestControls::TestControls(BackendContext &context, FaultBoard &faults) : m_context(context), m_faults(faults) {}

// The handlers capture this, so the object must outlive the server's use of these routes.
void TestControls::install(httplib::Server &server)
{
    server.Post("/test/v1/users", [this](const httplib::Request &request, httplib::Response &response) {
        try {
            createUser(request, response);
        } catch (const AuthError &error) {
            answerAuthError(request, response, error);
        }
    });
    server.Post("/test/v1/faults", [this](const httplib::Request &request, httplib::Response &response) {
        try {
            addFault(request, response);
        } catch (const AuthError &error) {
            answerAuthError(request, response, error);
        } catch (const Json::exception &error) {
            // A missing "path" or a field of the wrong type makes the JSON library throw; the
            // caller then gets a 400 with its message.
            answerAuthError(request, response, AuthError(400, "validation_failed", error.what()));
        }
    });
    server.Get("/test/v1/log", [this](const httplib::Request &, httplib::Response &response) {
        answerJson(response, 200, m_context.log.recent());
    });
}

void TestControls::createUser(const httplib::Request &request, httplib::Response &response)
{
    const Json body = jsonObjectBody(request);
    if (!body.contains("email") || !body["email"].is_string() || !body.contains("password") ||
        !body["password"].is_string())
        throw AuthError(400, "validation_failed", "email and password are required");
    std::string email = body["email"];
    if (!AuthEndpoints::normalizeEmail(email))
        throw AuthError(400, "email_address_invalid", "Email address is invalid");
    const Json metadata = body.value("user_metadata", Json::object());
    if (!metadata.is_object())
        throw AuthError(400, "validation_failed", "user_metadata must be an object");
    const bool confirmed = body.value("confirmed", true);
    // Hashing happens before the lease, so no pooled connection is held while it runs.
    const std::string hash = PasswordHasher::hash(body["password"].get<std::string>());
    auto connection = m_context.pool.lease();
    const Json created = databaseJson((*connection)
                                          ->execPrepared("test_create_user", kCreateUser,
                                                         {email, hash, metadata.dump(), confirmed ? "true" : "false"})
                                          .text(0, 0));
    // The function reports a refusal inside its JSON result, so it has to be checked before "user"
    // is read.
    if (created.contains("error"))
        throw AuthError(409, "user_already_exists", "User already registered");
    answerJson(response, 201, {{"id", created["user"]["id"]}, {"email", email}});
}

void TestControls::addFault(const httplib::Request &request, httplib::Response &response)
{
    const Json body = jsonObjectBody(request);
    const std::string path = body.at("path").get<std::string>();
    ScriptedFault fault;
    fault.delayMs = body.value("delay_ms", 0);
    fault.status = body.value("status", 0);
    fault.code = body.value("code", std::string());
    // Without a message, the code doubles as the message.
    fault.message = body.value("message", fault.code);
    // Status 0 passes as "no error". A delay of 250 with status 503 is accepted; status 200 is
    // refused.
    if (fault.delayMs < 0 || fault.delayMs > 60000 || (fault.status != 0 && (fault.status < 400 || fault.status > 599)))
        throw AuthError(400, "validation_failed", "delay_ms 0..60000, status 400..599 or none");
    m_faults.add(path, std::move(fault));
    response.status = 204;
}

} // namespace korvik::backend
