/*
 * Turns an HTTP POST into a call of a database function and its jsonb result, or its error, into
 * the answer. load() builds a map from function name to finished call statement, and call() then
 * checks admission, identity, name, body and p_user_id in that order before it leases a
 * connection. The map is read without a lock, so load() must be done before requests are served.
 * Failures found before the database is reached are answered on the spot, while a PgError is
 * translated through statusFor().
 */
#include "backend/remote_procedures.h"

#include "backend/api_answers.h"
#include "backend/backend_context.h"

#include "core/json/json_nesting.h"

#include <httplib.h>

#include <algorithm>

namespace korvik::backend {

namespace {

using Json = nlohmann::ordered_json;

// Matching the exact argument types leaves at most one function per name, so overloads cannot
// collide in the map. The prokind test keeps out aggregates, window functions and procedures,
// which cannot be called by this kind of SELECT or signature.
const std::string kListProcedures = "SELECT p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace"
                                    " WHERE n.nspname = 'api' AND p.prokind = 'f' AND p.pronargs = 2"
                                    " AND p.proargtypes[0] = 'uuid'::regtype AND p.proargtypes[1] = 'jsonb'::regtype"
                                    " AND p.prorettype = 'jsonb'::regtype ORDER BY p.proname";

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// PostgreSQL's error classes in the statuses the hosted service gives them.
int statusFor(const std::string &sqlState)
{
    if (sqlState == "42501")
        return 403;
    if (sqlState == "23505" || sqlState == "23503")
        return 409;
    if (sqlState == "42883" || sqlState == "42P01")
        return 404;
    // A cancelled statement, as when the statement_timeout set by PgConnection runs out. It must
    // be tested before the whole class 57 below, which would turn it into 503.
    if (sqlState == "57014")
        return 504;
    if (sqlState.rfind("08", 0) == 0 || sqlState.rfind("53", 0) == 0 || sqlState.rfind("57", 0) == 0)
        return 503;
    if (sqlState.rfind("XX", 0) == 0)
        return 500;
    // Everything else counts as the caller's mistake, including P0001, which a plain RAISE
    // EXCEPTION in a procedure gives.
    return 400;
}

Json textOrNull(const std::string &text)
{
    return text.empty() ? Json(nullptr) : Json(text);
}

} // namespace

RemoteProcedures::RemoteProcedures(BackendContext &context) : m_context(context) {}

void RemoteProcedures::load(PgConnection &connection)
{
    m_statements.clear();
    const PgResult names = connection.exec(kListProcedures, {});
    for (int row = 0; row < names.rows(); ++row) {
        const std::string name = names.text(row, 0);
        // The name comes from the catalogue, not from a request; quoted all the same.
        std::string quoted = "\"";
        // A quote inside a quoted identifier is doubled: a"b becomes "a""b".
        for (char c : name)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += '"';
        m_statements[name] = "SELECT api." + quoted + "($1::uuid, $2::jsonb)";
    }
}

void RemoteProcedures::install(httplib::Server &server)
{
    // The group takes one path segment without a slash and reaches call() as matches[1]. The
    // handler keeps this object's address, so the object must outlive the server's use of it.
    server.Post(R"(/rest/v1/rpc/([^/]+))",
                [this](const httplib::Request &request, httplib::Response &response) { call(request, response); });
}

void RemoteProcedures::call(const httplib::Request &request, httplib::Response &response)
{
    if (!m_context.admit(request, response))
        return;
    auto identity = identifyCaller(m_context, request);
    if (const auto *failure = std::get_if<IdentityFailure>(&identity)) {
        // The expired case is told by the wording of the message alone, so rewording it where it
        // is made changes the code that clients see.
        const std::string code = failure->code == "no_authorization"                     ? "PGRST302"
                                 : failure->message.find("expired") != std::string::npos ? "PGRST303"
                                                                                         : "PGRST301";
        answerRestError(response, 401, code, "AUTH_REQUIRED", failure->message);
        return;
    }
    const std::string name = request.matches[1];
    const auto procedure = m_statements.find(name);
    if (procedure == m_statements.end()) {
        answerRestError(response, 404, "PGRST202", "Could not find the function api." + name + " in the schema cache",
                        "No remote procedure of that name", nullptr);
        return;
    }
    Json params = Json::object();
    if (!request.body.empty()) {
        auto parsed = json::parseLimited<Json>(request.body);
        if (parsed.failure == json::ParseFailure::tooDeep) {
            answerRestError(response, 400, "validation_failed",
                            "The parameters are nested deeper than " + std::to_string(json::kMaxNesting) + " levels");
            return;
        }
        // An empty body stays the empty object set above. A body such as [1] parses well but is no
        // object, and gets the same answer as broken JSON.
        params = std::move(parsed.value);
        if (parsed.failure != json::ParseFailure::none || !params.is_object()) {
            answerRestError(response, 400, "PGRST102", "The parameters must be a JSON object");
            return;
        }
    }

    const Caller &caller = std::get<Caller>(identity);
    // The parameter may be left out, since the procedure gets the token's user as its first
    // argument anyway. Case is ignored because the hex digits of a UUID may be written either way.
    if (const auto userId = params.find("p_user_id"); userId != params.end()) {
        if (!userId->is_string() || lower(userId->get<std::string>()) != lower(caller.claims.userId)) {
            answerRestError(response, 403, "42501", "FORBIDDEN", "p_user_id is not the signed-in user");
            return;
        }
    }

    try {
        // Leased inside the try, so that a failed connection is answered as well. The lease lasts
        // until the answer has been filled in.
        auto connection = m_context.pool.lease();
        // The prefix keeps these names apart from other statements prepared on the same
        // connection.
        const PgResult result =
            (*connection)->execPrepared("rpc:" + name, procedure->second, {caller.claims.userId, params.dump()});
        response.status = 200;
        // No row and SQL NULL both become the JSON text null, so the body is still valid JSON.
        response.set_content(result.rows() == 0 || result.isNull(0, 0) ? std::string("null") : result.text(0, 0),
                             "application/json; charset=utf-8");
    } catch (const PgError &error) {
        // An empty SQLSTATE means that the failure did not come from a statement the server
        // judged, hence 503 and a code of its own.
        const std::string code = error.sqlState().empty() ? "PGRST000" : error.sqlState();
        answerRestError(response, error.sqlState().empty() ? 503 : statusFor(error.sqlState()), code, error.what(),
                        textOrNull(error.detail()), textOrNull(error.hint()));
    }
}

} // namespace korvik::backend
