#pragma once

#include <nlohmann/json.hpp>

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace korvik::backend {

struct BackendContext;

// A scripted answer for the next call of one endpoint: after `delayMs`, the error `status`
// with `code` and `message`, or (status 0) the endpoint's real answer.
struct ScriptedFault
{
    int delayMs = 0;
    int status = 0;
    std::string code;
    std::string message;
};

// Faults waiting per request path, each used by one call, in the order they were set.
class FaultBoard
{
public:
    void add(const std::string &path, ScriptedFault fault);
    std::optional<ScriptedFault> take(const std::string &path);

private:
    std::mutex m_mutex;
    std::map<std::string, std::deque<ScriptedFault>> m_faults;
};

// The test controls under /test/v1, installed only when the server runs with --test on a
// loopback host:
//   POST /test/v1/users  {"email", "password", "confirmed", "user_metadata"} -> {"id", "email"}
//   POST /test/v1/faults {"path", "status", "code", "message", "delay_ms"}
//   GET  /test/v1/log    -> the request log's recent entries
class TestControls
{
public:
    TestControls(BackendContext &context, FaultBoard &faults);
    void install(httplib::Server &server);

private:
    void createUser(const httplib::Request &request, httplib::Response &response);
    void addFault(const httplib::Request &request, httplib::Response &response);

    BackendContext &m_context;
    FaultBoard &m_faults;
};

} // namespace korvik::backend
