// Token renewal through the account backend against its bare parts, in the same run: 1,000
// renewals over one HTTPS connection (no password hash on that path) against 1,000 bare libpq
// round trips of the same SQL statement plus 1,000 bare HTTPS round trips of an empty answer
// on loopback. The goal is at most 1.5 times the sum of the two; the renewal case's "ratio"
// counter says how it fares. Starts its own private PostgreSQL cluster (scripts/backend-cluster).

#include "backend/crypto.h"
#include "backend/pg.h"
#include "backend_harness.h"
#include "run_benchmarks.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace korvik::backendtest;
namespace crypto = korvik::backend::crypto;

namespace {

constexpr int kRounds = 1000;
const std::string kRefreshPath = "/auth/v1/token?grant_type=refresh_token";

struct Setup
{
    QTemporaryDir folder;
    QString stateFile;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<BackendProcess> server;

    Setup()
    {
        stateFile = folder.filePath(QStringLiteral("cluster.state"));
        if (QProcess::execute(QStringLiteral("bash"), {QStringLiteral(KORVIK_SOURCE_DIR "/scripts/backend-cluster"),
                                                       QStringLiteral("start-temporary"), stateFile}) != 0)
            throw std::runtime_error("cannot start the private PostgreSQL cluster");
        db = std::make_unique<TestDatabase>(clusterFolder(stateFile));
        server = std::make_unique<BackendProcess>(*db);
        if (!server->start())
            throw std::runtime_error("cannot start the backend: " + server->output().toStdString());
    }

    ~Setup()
    {
        server.reset();
        db.reset();
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral(KORVIK_SOURCE_DIR "/scripts/backend-cluster"),
                                                   QStringLiteral("stop-temporary"), stateFile});
    }

    // A fresh session's refresh token.
    std::string refreshToken(HttpsClient &client, const std::string &email)
    {
        const Reply reply = client.post("/auth/v1/signup", {{"email", email}, {"password", "Benchmark2024"}});
        if (reply.status != 200)
            throw std::runtime_error("sign-up failed: " + reply.body);
        return reply.json["refresh_token"];
    }
};

Setup &setup()
{
    static Setup instance;
    return instance;
}

std::string byteaText(const std::string &bytes)
{
    return "\\x" + crypto::toHex(bytes);
}

// The three kinds of round trip take turns, so that a change in the machine's load between
// them cannot favour one side of the ratio.
void BM_RenewalAgainstBareParts(benchmark::State &state)
{
    Setup &s = setup();

    // Bare libpq: the renewal's one statement on a chain of tokens of its own.
    HttpsClient signUpClient = s.server->client();
    std::string current = crypto::sha256(s.refreshToken(signUpClient, "bare-libpq@example.com"));
    korvik::backend::PgConnection connection(s.db->conninfo());
    const std::string sql = "SELECT auth.refresh_session($1, $2)";

    // Bare HTTPS: an empty answer from a server with the same library, certificate and settings.
    const QString tls = s.server->stateFolder() + QStringLiteral("/state/tls/");
    httplib::SSLServer bare(QString(tls + QStringLiteral("cert.pem")).toLocal8Bit().constData(),
                            QString(tls + QStringLiteral("key.pem")).toLocal8Bit().constData());
    bare.set_keep_alive_max_count(100000);
    bare.set_tcp_nodelay(true);
    bare.Post("/empty", [](const httplib::Request &, httplib::Response &response) { response.status = 200; });
    const int port = bare.bind_to_any_port("127.0.0.1");
    std::thread serving([&bare] { bare.listen_after_bind(); });
    while (!bare.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    HttpsClient bareClient(port, s.server->certificateFile(), kPublishableKey);
    const std::string bareBody = Json{{"refresh_token", crypto::base64UrlEncode(crypto::randomBytes(32))}}.dump();

    // The renewals, over one connection.
    HttpsClient client = s.server->client();
    std::string token = s.refreshToken(client, "renewal@example.com");

    using Clock = std::chrono::steady_clock;
    double libpqSeconds = 0, httpsSeconds = 0, renewalSeconds = 0;
    for (auto _ : state) {
        const std::string next = crypto::sha256(crypto::base64UrlEncode(crypto::randomBytes(32)));
        auto start = Clock::now();
        const auto result = connection.execPrepared("refresh_session", sql, {byteaText(current), byteaText(next)});
        benchmark::DoNotOptimize(result.text(0, 0));
        libpqSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        current = next;

        start = Clock::now();
        benchmark::DoNotOptimize(bareClient.postText("/empty", bareBody).status);
        httpsSeconds += std::chrono::duration<double>(Clock::now() - start).count();

        start = Clock::now();
        const Reply reply = client.post(kRefreshPath, {{"refresh_token", token}});
        renewalSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (reply.status != 200) {
            state.SkipWithError(("renewal failed: " + reply.body).c_str());
            break;
        }
        token = reply.json["refresh_token"];
    }
    bare.stop();
    serving.join();

    const double rounds = double(state.iterations());
    const double ratio = renewalSeconds / (libpqSeconds + httpsSeconds);
    state.counters["renewal_us"] = renewalSeconds / rounds * 1e6;
    state.counters["bare_libpq_us"] = libpqSeconds / rounds * 1e6;
    state.counters["bare_https_us"] = httpsSeconds / rounds * 1e6;
    state.counters["ratio"] = ratio;
    std::printf("token renewal: %.1f ms for %d; bare libpq %.1f ms + bare HTTPS %.1f ms; ratio %.2f (goal: at "
                "most 1.50) %s\n",
                renewalSeconds * 1000, kRounds, libpqSeconds * 1000, httpsSeconds * 1000, ratio,
                ratio <= 1.5 ? "met" : "NOT MET");
}

} // namespace

BENCHMARK(BM_RenewalAgainstBareParts)->Unit(benchmark::kMicrosecond)->Iterations(kRounds);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return korvik::benchmarks::runBenchmarks(argc, argv);
}
