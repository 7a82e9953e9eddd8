#pragma once

#include <map>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace korvik::backend {

struct BackendContext;
class PgConnection;

// POST /rest/v1/rpc/<name>: a remote procedure called by name with a JSON object of named
// parameters, answered with the procedure's JSON. Only the functions found in the schema's
// api namespace at start (api.<name>(p_caller uuid, p_params jsonb) RETURNS jsonb) can be
// called: a requested name is looked up in that list and never reaches the SQL text. Each call
// runs with the caller's user id from the verified token as p_caller, and a "p_user_id"
// parameter naming anybody else is refused before the procedure runs.
class RemoteProcedures
{
public:
    explicit RemoteProcedures(BackendContext &context);

    // Reads the list of procedures from the database (at start, after the schema).
    void load(PgConnection &connection);
    void install(httplib::Server &server);
    std::size_t count() const { return m_statements.size(); }

private:
    void call(const httplib::Request &request, httplib::Response &response);

    BackendContext &m_context;
    std::map<std::string, std::string> m_statements; // name -> its call statement
};

} // namespace korvik::backend
