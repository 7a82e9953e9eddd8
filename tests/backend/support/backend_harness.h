#pragma once

// Runs the real account backend for tests and benchmarks: a database of its own in the private
// cluster of the run (the CTest fixture's, or one started here), the server program on a free
// loopback port, and an HTTPS client that trusts exactly that server's certificate.

#include <nlohmann/json.hpp>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace korvik::backend {
class PgConnection;
}

// Qt Test cannot compare JSON values itself; their compact texts read well in a failure.
#define QCOMPARE_JSON(actual, expected)                                                                                \
    QCOMPARE(nlohmann::ordered_json(actual).dump(), nlohmann::ordered_json(expected).dump())

namespace korvik::backendtest {

using Json = nlohmann::ordered_json;

// The cluster's socket folder, from the state file the fixture wrote.
QString clusterFolder(const QString &stateFile = QString());

// A database created for one test and dropped with it.
class TestDatabase
{
public:
    explicit TestDatabase(const QString &clusterFolder = korvik::backendtest::clusterFolder());
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;

    std::string conninfo() const;
    // A direct connection for looking at or changing rows as an administrator would.
    korvik::backend::PgConnection &sql();
    // The first column of the first row, as text ("" for none or NULL).
    std::string scalar(const std::string &query, const std::vector<std::optional<std::string>> &params = {});

private:
    QString m_cluster;
    std::string m_name;
    std::unique_ptr<korvik::backend::PgConnection> m_sql;
};

struct Reply
{
    int status = 0; // 0: no answer (connection failed)
    std::string body;
    Json json; // the body parsed, or null
    std::multimap<std::string, std::string> headers;
    std::string header(const std::string &name) const;
};

using Headers = std::multimap<std::string, std::string>;

// One HTTPS connection (kept alive) to the server, sending the publishable key.
class HttpsClient
{
public:
    HttpsClient(int port, const std::string &caFile, std::string apiKey);
    ~HttpsClient();
    HttpsClient(HttpsClient &&) noexcept;

    Reply post(const std::string &path, const Json &body, const Headers &headers = {});
    Reply postText(const std::string &path, const std::string &body, const Headers &headers = {});
    Reply get(const std::string &path, const Headers &headers = {});
    Reply put(const std::string &path, const Json &body, const Headers &headers = {});

    static Headers bearer(const std::string &accessToken);
    // Connecting, and each read and write, wait at most this long.
    void setTimeout(std::chrono::milliseconds timeout);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

inline const char *kPublishableKey = "sb_publishable_korvik_test";

class BackendProcess
{
public:
    struct Options
    {
        bool autoconfirm = true;
        bool testControls = true;
        bool testProcedures = false; // also the schema folder tests/backend/schema
        bool defaultThreads = false; // the server's own thread count, not the tests' 24
        QStringList extraArguments;
    };

    // The state folder outlives restarts of the same object; a new object gets a new one.
    BackendProcess(const TestDatabase &database, Options options);
    BackendProcess(const TestDatabase &database) : BackendProcess(database, Options()) {}
    ~BackendProcess();

    // Starts the program and waits for its "listening on" line; false (with the reason in
    // output()) when it exits or stays silent.
    bool start();
    void kill(); // SIGKILL, then waits for the process to end
    void stop(); // SIGTERM, then waits
    int exitCode() const;

    int port() const { return m_port; }
    QString stateFolder() const { return m_state.path(); }
    std::string certificateFile() const;
    std::string secret() const; // the HS256 secret as the server keeps it
    QString output() const;     // what the program printed so far
    HttpsClient client() const;

private:
    std::string m_conninfo;
    Options m_options;
    QTemporaryDir m_state;
    std::unique_ptr<QProcess> m_process;
    mutable QString m_output;
    int m_port = 0;
};

QString backendProgram();

} // namespace korvik::backendtest
