// A sign-in through the program's account client against the same two HTTPS requests made
// by a bare QNetworkAccessManager, in the same run against the same account backend: the
// password grant, then the user read. Ours goes through SupabaseAccountBackend (limit timer,
// failure mapping), AuthClient (session parsing, the authentication event) and the session
// store's queue, persisting the session in an in-memory credential store; the bare side
// stores its session text in one too. The goal is at most 1.5 times; the case's "ratio"
// counter says how it fares. Starts its own private PostgreSQL cluster
// (scripts/backend-cluster).

#include "backend_harness.h"
#include "core/platform/memory_credential_store.h"
#include "features/account/application/supabase_account_backend.h"
#include "features/account/data/auth_client.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/data/secure_auth_storage.h"
#include "run_benchmarks.h"
#include "task_wait.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <QCoro/QCoroNetworkReply>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace korvik::backendtest;
using korvik::testsupport::waitForTask;

namespace {

constexpr int kRounds = 100;
const QString kEmail = QStringLiteral("mera@example.com");
const QString kPassword = QStringLiteral("Benchmark2024");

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
        const Reply created = server->client().post(
            "/test/v1/users", {{"email", kEmail.toStdString()}, {"password", kPassword.toStdString()}});
        if (created.status != 201)
            throw std::runtime_error("cannot create the user: " + created.body);
    }

    ~Setup()
    {
        server.reset();
        db.reset();
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral(KORVIK_SOURCE_DIR "/scripts/backend-cluster"),
                                                   QStringLiteral("stop-temporary"), stateFile});
    }

    korvik::account::AuthEndpoint endpoint() const
    {
        return {QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server->port())), QString::fromLatin1(kPublishableKey),
                QSslCertificate::fromPath(QString::fromStdString(server->certificateFile()))};
    }
};

Setup &setup()
{
    static Setup instance;
    return instance;
}

// The two requests as any Qt program would make them, keeping the session text.
class BareClient
{
public:
    explicit BareClient(const korvik::account::AuthEndpoint &endpoint) : m_endpoint(endpoint)
    {
        m_ssl = QSslConfiguration::defaultConfiguration();
        m_ssl.addCaCertificates(endpoint.trustedCertificates);
    }

    QCoro::Task<> signIn(korvik::platform::MemoryCredentialStore *store)
    {
        QUrl url = m_endpoint.projectUrl;
        url.setPath(QStringLiteral("/auth/v1/token"));
        url.setQuery(QStringLiteral("grant_type=password"));
        QNetworkRequest grant = request(url, m_endpoint.publishableKey);
        grant.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const QByteArray body = QByteArrayLiteral("{\"email\":\"") + kEmail.toUtf8() +
                                QByteArrayLiteral("\",\"password\":\"") + kPassword.toUtf8() + "\"}";
        std::unique_ptr<QNetworkReply> answer(m_network.post(grant, body));
        co_await answer.get();
        const QByteArray sessionText = answer->readAll();
        const Json session = Json::parse(sessionText.toStdString());
        co_await store->write(QStringLiteral("session"), QString::fromUtf8(sessionText));

        url.setPath(QStringLiteral("/auth/v1/user"));
        url.setQuery(QString());
        std::unique_ptr<QNetworkReply> user(
            m_network.get(request(url, QString::fromStdString(session["access_token"].get<std::string>()))));
        co_await user.get();
        if (user->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            throw std::runtime_error("bare user read failed");
    }

private:
    QNetworkRequest request(const QUrl &url, const QString &bearer) const
    {
        QNetworkRequest request(url);
        request.setRawHeader("apikey", m_endpoint.publishableKey.toUtf8());
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
        request.setSslConfiguration(m_ssl);
        return request;
    }

    korvik::account::AuthEndpoint m_endpoint;
    QSslConfiguration m_ssl;
    QNetworkAccessManager m_network;
};

QCoro::Task<> oursSignIn(korvik::account::SupabaseAccountBackend *backend)
{
    co_await backend->signIn(kEmail, kPassword);
    co_await backend->client().fetchUser(QDeadlineTimer(std::chrono::seconds(12)));
}

// The two kinds of sign-in take turns, so that a change in the machine's load between them
// cannot favour either side of the ratio.
void BM_SignInAgainstBareRequests(benchmark::State &state)
{
    Setup &s = setup();
    const korvik::account::AuthEndpoint endpoint = s.endpoint();

    auto credentials = std::make_shared<korvik::platform::MemoryCredentialStore>();
    auto store = std::make_shared<korvik::account::PlatformAccountStore>(
        credentials, QStringLiteral("trevapp.account.production.0123456789abcdef"));
    korvik::account::AuthClientOptions options;
    options.endpoint = endpoint;
    auto client = std::make_shared<korvik::account::AuthClient>(
        options, std::make_shared<korvik::account::SecureAuthStorage>(store),
        std::make_shared<korvik::account::SecurePkceStorage>(store));
    korvik::account::SupabaseAccountBackend backend(client, QStringLiteral("https://127.0.0.1/password-reset/"));

    korvik::platform::MemoryCredentialStore bareStore;
    BareClient bare(endpoint);
    // Both sides open their connection before the clock runs.
    waitForTask(oursSignIn(&backend));
    waitForTask(bare.signIn(&bareStore));

    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        waitForTask(bare.signIn(&bareStore));
        bareSeconds += std::chrono::duration<double>(Clock::now() - start).count();

        start = Clock::now();
        waitForTask(oursSignIn(&backend));
        oursSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double rounds = double(state.iterations());
    const double ratio = oursSeconds / bareSeconds;
    state.counters["ours_ms"] = oursSeconds / rounds * 1e3;
    state.counters["bare_ms"] = bareSeconds / rounds * 1e3;
    state.counters["ratio"] = ratio;
    std::printf(
        "sign-in: ours %.1f ms for %d; bare QNetworkAccessManager %.1f ms; ratio %.2f (goal: at most 1.50) %s\n",
        oursSeconds * 1000, int(rounds), bareSeconds * 1000, ratio, ratio <= 1.5 ? "met" : "NOT MET");
}

} // namespace

BENCHMARK(BM_SignInAgainstBareRequests)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return korvik::benchmarks::runBenchmarks(argc, argv);
}
