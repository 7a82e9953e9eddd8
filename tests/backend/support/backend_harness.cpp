#include "backend_harness.h"

#include "backend/crypto.h"
#include "backend/pg.h"

#include <httplib.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <sys/prctl.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace korvik::backendtest {

QString backendProgram()
{
    return QStringLiteral(KORVIK_BACKEND_PROGRAM);
}

QString clusterFolder(const QString &stateFile)
{
    QFile file(stateFile.isEmpty() ? QStringLiteral(KORVIK_BACKEND_CLUSTER_STATE) : stateFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no private PostgreSQL cluster: run the test through CTest (fixture backend_cluster)");
    return QString::fromUtf8(file.readAll()).trimmed();
}

namespace {

std::string adminConninfo(const QString &cluster, const std::string &database)
{
    return "host=" + cluster.toStdString() + "/socket user=postgres dbname=" + database;
}

} // namespace

TestDatabase::TestDatabase(const QString &cluster)
    : m_cluster(cluster),
      m_name("korvik_test_" + korvik::backend::crypto::toHex(korvik::backend::crypto::randomBytes(6)))
{
    korvik::backend::PgConnection admin(adminConninfo(m_cluster, "postgres"));
    // The name is made here of hex digits only.
    admin.execScript("CREATE DATABASE " + m_name);
    m_sql = std::make_unique<korvik::backend::PgConnection>(conninfo());
}

TestDatabase::~TestDatabase()
{
    m_sql.reset();
    try {
        korvik::backend::PgConnection admin(adminConninfo(m_cluster, "postgres"));
        admin.execScript("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
    } catch (const std::exception &) {
        // The cluster goes with the fixture anyway.
    }
}

std::string TestDatabase::conninfo() const
{
    return adminConninfo(m_cluster, m_name);
}

korvik::backend::PgConnection &TestDatabase::sql()
{
    return *m_sql;
}

std::string TestDatabase::scalar(const std::string &query, const std::vector<std::optional<std::string>> &params)
{
    const auto result = m_sql->exec(query, params);
    return result.rows() == 0 || result.isNull(0, 0) ? std::string() : result.text(0, 0);
}

std::string Reply::header(const std::string &name) const
{
    for (const auto &[key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return {};
}

struct HttpsClient::Impl
{
    Impl(int port, const std::string &caFile) : client("127.0.0.1", port)
    {
        // Closing a connection the server already dropped (a killed server) writes to a dead
        // socket: that must fail the write, not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        client.set_ca_cert_path(caFile.c_str());
        client.enable_server_certificate_verification(true);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        client.set_connection_timeout(10);
        client.set_read_timeout(60);
        client.set_write_timeout(30);
    }
    // The server closes a kept-alive connection after its idle time (2 s by default): a request
    // sent as it does so is lost on the way, and on a loaded machine a test pauses that long
    // easily. A connection that has been idle for a second is closed here, not reused.
    httplib::SSLClient &fresh()
    {
        const auto now = std::chrono::steady_clock::now();
        if (client.is_socket_open() && now - lastUse > std::chrono::seconds(1))
            client.stop();
        return client;
    }
    httplib::Result done(httplib::Result result)
    {
        lastUse = std::chrono::steady_clock::now();
        return result;
    }

    httplib::SSLClient client;
    std::string apiKey;
    std::chrono::steady_clock::time_point lastUse;
};

HttpsClient::HttpsClient(int port, const std::string &caFile, std::string apiKey)
    : m(std::make_unique<Impl>(port, caFile))
{
    m->apiKey = std::move(apiKey);
}

HttpsClient::~HttpsClient() = default;
HttpsClient::HttpsClient(HttpsClient &&) noexcept = default;

void HttpsClient::setTimeout(std::chrono::milliseconds timeout)
{
    m->client.set_connection_timeout(timeout);
    m->client.set_read_timeout(timeout);
    m->client.set_write_timeout(timeout);
}

Headers HttpsClient::bearer(const std::string &accessToken)
{
    return {{"Authorization", "Bearer " + accessToken}};
}

namespace {

Reply replyOf(const httplib::Result &result)
{
    Reply reply;
    if (!result)
        return reply;
    reply.status = result->status;
    reply.body = result->body;
    reply.json = Json::parse(result->body, nullptr, false);
    if (reply.json.is_discarded())
        reply.json = nullptr;
    for (const auto &[key, value] : result->headers)
        reply.headers.emplace(key, value);
    return reply;
}

httplib::Headers withKey(const Headers &headers, const std::string &apiKey)
{
    httplib::Headers out(headers.begin(), headers.end());
    if (!apiKey.empty() && !out.count("apikey"))
        out.emplace("apikey", apiKey);
    return out;
}

} // namespace

Reply HttpsClient::post(const std::string &path, const Json &body, const Headers &headers)
{
    return postText(path, body.dump(), headers);
}

Reply HttpsClient::postText(const std::string &path, const std::string &body, const Headers &headers)
{
    return replyOf(m->done(m->fresh().Post(path.c_str(), withKey(headers, m->apiKey), body, "application/json")));
}

Reply HttpsClient::get(const std::string &path, const Headers &headers)
{
    return replyOf(m->done(m->fresh().Get(path.c_str(), withKey(headers, m->apiKey))));
}

Reply HttpsClient::put(const std::string &path, const Json &body, const Headers &headers)
{
    return replyOf(m->done(m->fresh().Put(path.c_str(), withKey(headers, m->apiKey), body.dump(), "application/json")));
}

BackendProcess::BackendProcess(const TestDatabase &database, Options options)
    : m_conninfo(database.conninfo()), m_options(std::move(options))
{
}

BackendProcess::~BackendProcess()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        stop();
}

bool BackendProcess::start()
{
    QStringList arguments = {QStringLiteral("--host"),
                             QStringLiteral("127.0.0.1"),
                             QStringLiteral("--port"),
                             QStringLiteral("0"),
                             QStringLiteral("--database"),
                             QString::fromStdString(m_conninfo),
                             QStringLiteral("--state-dir"),
                             m_state.path() + QStringLiteral("/state"),
                             QStringLiteral("--publishable-key"),
                             QString::fromLatin1(kPublishableKey)};
    // Tests sign up and in far more often than anyone may: the limits are tested with their own.
    for (const char *limit : {"--sign-in-limit", "--sign-up-limit", "--recover-limit"})
        arguments << QString::fromLatin1(limit) << QStringLiteral("1000000");
    if (!m_options.defaultThreads)
        arguments << QStringLiteral("--threads") << QStringLiteral("24");
    if (m_options.autoconfirm)
        arguments << QStringLiteral("--autoconfirm");
    if (m_options.testControls)
        arguments << QStringLiteral("--test");
    if (m_options.testProcedures)
        arguments << QStringLiteral("--schema") << QStringLiteral(KORVIK_BACKEND_SCHEMA_DIR)
                  << QStringLiteral("--schema") << QStringLiteral(KORVIK_BACKEND_TEST_SCHEMA_DIR);
    arguments << m_options.extraArguments;

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // A test that crashes must not leave its server running.
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process->start(backendProgram(), arguments);
    if (!m_process->waitForStarted(10000)) {
        m_output += QStringLiteral("cannot start ") + backendProgram();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("listening on https://127\\.0\\.0\\.1:(\\d+)"));
    // The output of earlier runs stays readable; only this run's counts here.
    const qsizetype from = m_output.size();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        m_process->waitForReadyRead(200);
        m_output += QString::fromUtf8(m_process->readAll());
        const auto match = listening.match(m_output, from);
        if (match.hasMatch()) {
            m_port = match.captured(1).toInt();
            return true;
        }
        if (m_process->state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

void BackendProcess::kill()
{
    m_process->kill();
    m_process->waitForFinished(10000);
    m_output += QString::fromUtf8(m_process->readAll());
}

void BackendProcess::stop()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(20000))
            kill();
    }
    m_output += QString::fromUtf8(m_process->readAll());
}

int BackendProcess::exitCode() const
{
    return m_process->exitCode();
}

QString BackendProcess::output() const
{
    if (m_process)
        m_output += QString::fromUtf8(m_process->readAll());
    return m_output;
}

std::string BackendProcess::certificateFile() const
{
    return QString(m_state.path() + QStringLiteral("/state/tls/cert.pem")).toStdString();
}

std::string BackendProcess::secret() const
{
    QFile file(m_state.path() + QStringLiteral("/state/jwt-secret"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::string bytes;
    korvik::backend::crypto::fromHex(file.readAll().trimmed().toStdString(), bytes);
    return bytes;
}

HttpsClient BackendProcess::client() const
{
    return HttpsClient(m_port, certificateFile(), kPublishableKey);
}

} // namespace korvik::backendtest
