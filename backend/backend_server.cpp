/*
 * Builds the HTTPS server around one shared context of settings, database pool, access tokens and
 * request log. The constructor works in a fixed order: schema, procedure list, certificate, server
 * object, hooks, then routes. After that bind() must come before run(), because it opens the
 * socket and completes the access tokens with the address. For a request, the admit function kept
 * in the context checks the API key and any planned fault, the exception handler turns a throw
 * into an error answer, and the logger records the outcome. stop() ends run() from another thread.
 */
#include "backend/backend_server.h"

#include "backend/api_answers.h"
#include "backend/auth_endpoints.h"
#include "backend/backend_context.h"
#include "backend/crypto.h"
#include "backend/remote_procedures.h"
#include "backend/schema_migrator.h"
#include "backend/state_folder.h"
#include "backend/test_controls.h"

#include <httplib.h>

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace korvik::backend {

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

bool startsWith(const std::string &text, const char *prefix)
{
    // Searching backwards from position 0 can match only there, so the rest of the text is not
    // scanned: "/x/rest/" does not start with "/rest/".
    return text.rfind(prefix, 0) == 0;
}

fs::path programFolder()
{
    std::error_code error;
    // The error_code overload reports an unreadable link instead of throwing. The link leads to
    // the real binary, so a program started through a symlink still finds the files beside that
    // binary.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
}

std::string isoNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The seconds go through gmtime_r and the remainder is kept apart: 61007 ms past the epoch
    // gives second 61 and 7 ms, printed as 00:01:01.007Z.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    // Fills a local tm, where gmtime would share one buffer between request threads that log at
    // the same time.
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(millis));
    return text;
}

std::string urlHost(const std::string &host)
{
    // A colon marks an IPv6 address, which needs brackets in a URL so that its colons are not
    // taken for the port's: ::1 becomes [::1].
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

} // namespace

// Declaration order matters here: state reads s.stateDir before settings moves s away, context
// needs both, and auth, procedures and controls are built from context. Destruction runs
// backwards, so the server, whose handlers use these objects, goes first.
struct BackendServer::Parts
{
    explicit Parts(ServerSettings s)
        : state(s.stateDir), settings(std::move(s)), context{settings,
                                                             PgPool(settings.database, settings.threads),
                                                             AccessTokens(state.accessTokenSecret(), "", 0),
                                                             RequestLog(state.path() / "requests.log"),
                                                             {}},
          auth(context), procedures(context), controls(context, faults)
    {
    }

    StateFolder state;
    ServerSettings settings;
    // The access tokens made in the constructor last only until bind(), which replaces them once
    // the port, and with it the issuer, is known.
    BackendContext context;
    FaultBoard faults;
    AuthEndpoints auth;
    RemoteProcedures procedures;
    TestControls controls;
    std::unique_ptr<httplib::SSLServer> server;
    int port = 0;
};

BackendServer::BackendServer(ServerSettings settings) : m(std::make_unique<Parts>(std::move(settings)))
{
    ServerSettings &s = m->context.settings;
    if (s.schemaDirs.empty())
        s.schemaDirs.push_back(programFolder() / "schema");
    {
        // This connection is separate from the pool and lives only in this block. The procedures
        // are loaded after the schema is applied, so that functions a schema file has just added
        // can be found.
        PgConnection connection(s.database);
        for (const std::string &name : applySchema(connection, s.schemaDirs))
            std::cerr << "korvik_backend: applied schema file " << name << std::endl;
        m->procedures.load(connection);
    }
    // Only the certificate setting is tested. When it is empty the key setting is replaced as
    // well, so that both come from the state folder.
    if (s.tlsCertificate.empty()) {
        m->state.ensureCertificate({s.host});
        s.tlsCertificate = m->state.certificatePath();
        s.tlsKey = m->state.keyPath();
    }
    m->server = std::make_unique<httplib::SSLServer>(s.tlsCertificate.c_str(), s.tlsKey.c_str());
    // SSLServer reports a certificate or key it cannot load through is_valid(), not by throwing.
    if (!m->server->is_valid())
        throw std::runtime_error("cannot load the TLS certificate " + s.tlsCertificate.string());

    httplib::SSLServer &server = *m->server;
    const std::size_t threads = s.threads;
    // httplib calls this when it starts to listen and then owns the pool. The count is captured by
    // value because the lambda outlives the constructor's locals.
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // One client may renew many times over one connection.
    server.set_keep_alive_max_count(100000);
    // Answers go out in more than one write: without this, Nagle's algorithm holds the last
    // one until the client's delayed acknowledgement (some 40 ms per request).
    server.set_tcp_nodelay(true);
    // 1 MiB, or 1048576 bytes; httplib itself answers a longer body with status 413.
    server.set_payload_max_length(1024 * 1024);

    // Not a pre-routing handler: that runs before the body is read, and answering there would
    // leave the body to be read as the next request of the connection.
    m->context.admit = [this](const httplib::Request &request, httplib::Response &response) {
        const bool auth = startsWith(request.path, "/auth/v1/");
        const std::string key =
            request.has_header("apikey") ? request.get_header_value("apikey") : request.get_param_value("apikey");
        // The key comes before the faults, so a refused request never reaches the fault board. A
        // header, even an empty one, takes precedence over the query parameter.
        if (key.empty() || !crypto::constantTimeEquals(key, m->context.settings.publishableKey)) {
            answerJson(response, 401,
                       key.empty() ? Json{{"message", "No API key found in request"},
                                          {"hint", "No `apikey` request header or url param was found."}}
                                   : Json{{"message", "Invalid API key"}});
            return false;
        }
        if (auto fault = m->faults.take(request.path)) {
            // A fault may delay, answer or do both. With delayMs 200 and status 0 the request is
            // held on its thread for 200 ms and then goes on as usual.
            if (fault->delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
            if (fault->status != 0) {
                // The two families of paths have their own error formats, and a planned fault has
                // to look like a failure of the endpoint it hits.
                if (auth)
                    answerAuthError(request, response, AuthError(fault->status, fault->code, fault->message));
                else
                    answerRestError(response, fault->status, fault->code, fault->message);
                return false;
            }
        }
        return true;
    };

    server.set_exception_handler(
        [](const httplib::Request &request, httplib::Response &response, std::exception_ptr failure) {
            int status = 500;
            try {
                // The cause goes to stderr only, while the client gets a fixed text. A lost
                // database connection becomes 503, which marks the failure as temporary.
                std::rethrow_exception(failure);
            } catch (const PgError &error) {
                status = error.connectionLost() ? 503 : 500;
                std::cerr << "korvik_backend: " << request.method << ' ' << request.path << ": " << error.what()
                          << std::endl;
            } catch (const std::exception &error) {
                std::cerr << "korvik_backend: " << request.method << ' ' << request.path << ": " << error.what()
                          << std::endl;
            }
            if (startsWith(request.path, "/rest/"))
                answerRestError(response, status, "PGRST000", "The request could not be completed");
            else
                answerAuthError(request, response,
                                AuthError(status, "unexpected_failure", "The request could not be completed"));
        });

    server.set_logger([this](const httplib::Request &request, const httplib::Response &response) {
        // Taken for every request, so that no note outlives its request.
        const std::string notedUser = m->context.log.takeNotedUser(&request);
        if (startsWith(request.path, "/test/"))
            return;
        Json query = Json::object();
        // A name given twice keeps its last value, as the assignment overwrites: a=1&a=2 is logged
        // as 2.
        for (const auto &[name, value] : request.params)
            query[name] = RequestLog::isSecretKey(name) ? Json("[redacted]") : Json(value);
        Json entry = {{"time", isoNow()},
                      {"method", request.method},
                      {"path", request.path},
                      {"query", RequestLog::redacted(query)},
                      {"status", response.status}};
        // The user by id, never by address: the verified bearer's, else the one the answer
        // is about (a sign-in or sign-up), else the one the handler noted (a password reset).
        std::string failure;
        // A token that does not verify is no error here: the reason in failure is dropped and the
        // next source of the user id is tried.
        const auto claims = m->context.tokens.verify(bearerToken(request), unixNow(), failure);
        std::string userId = claims                               ? claims->userId
                             : startsWith(request.path, "/auth/") ? RequestLog::answeredUserId(response.body)
                                                                  : std::string();
        if (userId.empty())
            userId = notedUser;
        if (!userId.empty())
            entry["user_id"] = userId;
        // Copied before the body is added, because the two entries may differ in it: with the test
        // controls on, recent is made with Addresses::keep.
        Json recent = entry;
        entry["body"] = RequestLog::loggableBody(request.body);
        // Only the test controls read the entries in memory.
        recent["body"] = m->context.settings.testControls
                             ? RequestLog::loggableBody(request.body, RequestLog::Addresses::keep)
                             : entry["body"];
        m->context.log.record(entry, std::move(recent));
    });

    // The routes go in last, when the procedure list and the admit function are in place.
    m->auth.install(server);
    m->procedures.install(server);
    if (s.testControls)
        m->controls.install(server);
}

// Defined here because unique_ptr needs the complete Parts to delete it, and the header only
// declares that type.
BackendServer::~BackendServer() = default;

// Sets the port first and then rebuilds the access tokens, since baseUrl() reads the port: host
// ::1 and port 8443 give an issuer on [::1]:8443 unless publicUrl is set. The tokens are replaced
// without a lock, so this must be finished before run() starts the request threads.
int BackendServer::bind()
{
    ServerSettings &s = m->context.settings;
    if (s.port == 0) {
        // Port 0 lets the system choose a free port, which is returned; a failure gives a negative
        // value.
        m->port = m->server->bind_to_any_port(s.host);
        if (m->port <= 0)
            throw std::runtime_error("cannot listen on " + s.host);
    } else {
        if (!m->server->bind_to_port(s.host, s.port))
            throw std::runtime_error("cannot listen on " + s.host + ":" + std::to_string(s.port));
        m->port = s.port;
    }
    // The issuer names the address the tokens were given out at.
    m->context.tokens = AccessTokens(m->state.accessTokenSecret(),
                                     (s.publicUrl.empty() ? baseUrl() : s.publicUrl) + "/auth/v1", s.jwtExpirySeconds);
    return m->port;
}

std::string BackendServer::baseUrl() const
{
    // Correct only after bind(), as the port is 0 until then.
    return "https://" + urlHost(m->context.settings.host) + ":" + std::to_string(m->port);
}

bool BackendServer::run()
{
    // Blocks the calling thread until stop(), so stop() has to come from another one.
    return m->server->listen_after_bind();
}

void BackendServer::stop()
{
    m->server->stop();
}

} // namespace korvik::backend
