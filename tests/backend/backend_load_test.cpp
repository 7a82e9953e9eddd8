// The real server against slow, idle and surplus clients: a connection gets a deadline for its
// request, an idle time and a number of requests, an address a number of connections, and a
// new client is served while trickling and idle clients hold more connections than there are
// request threads.

#include "backend_harness.h"
#include "raw_tls.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace korvik::backendtest;
using namespace std::chrono_literals;

namespace {

const std::string kPassword = "Lozinka2024";

// Clients that hold connections until stopped: tricklers send a request's first line a byte
// every two seconds, idle ones send one request and then wait; when the server cuts them they
// come back at once, from several addresses, none over its cap.
class HostileClients
{
public:
    HostileClients(int port, int trickling, int idle) : m_port(port)
    {
        for (int i = 0; i < trickling + idle; ++i) {
            m_connections.push_back(std::make_unique<RawTlsConnection>());
            const std::string source = "127.0.0." + std::to_string(2 + i % 10);
            m_threads.emplace_back([this, i, source, trickle = i < trickling] { hold(i, source, trickle); });
        }
    }

    ~HostileClients()
    {
        m_stop = true;
        for (auto &connection : m_connections)
            connection->shutdown();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    int connected() const { return m_connected; }

private:
    void hold(int index, const std::string &source, bool trickle)
    {
        RawTlsConnection &connection = *m_connections[std::size_t(index)];
        const std::string line = "POST /auth/v1/token?grant_type=password HTTP/1.1\r\n";
        while (!m_stop) {
            if (!connection.open(m_port, source, 2500ms)) {
                std::this_thread::sleep_for(50ms);
                continue;
            }
            ++m_connected;
            if (trickle) {
                for (std::size_t at = 0; !m_stop && connection.send(line.substr(at % line.size(), 1)); ++at)
                    for (int tick = 0; tick < 20 && !m_stop; ++tick)
                        std::this_thread::sleep_for(100ms);
            } else if (connection.send(healthRequest(m_port)) && !connection.receive().empty()) {
                while (!m_stop && !connection.closedByServer()) {
                }
            }
            --m_connected;
            connection.close();
        }
    }

    int m_port;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connected{0};
    std::vector<std::unique_ptr<RawTlsConnection>> m_connections;
    std::vector<std::thread> m_threads;
};

// One answer of the health endpoint: its head and body may come in records of their own.
std::string answerOf(RawTlsConnection &connection)
{
    std::string answer;
    for (std::string part = connection.receive(); !part.empty(); part = connection.receive()) {
        answer += part;
        if (answer.back() == '}')
            break;
    }
    return answer;
}

} // namespace

class BackendLoadTest : public QObject
{
    Q_OBJECT

private slots:
    void newClientIsServedBesideSlowAndIdleOnes()
    {
        TestDatabase db;
        BackendProcess::Options options;
        options.defaultThreads = true;
        BackendProcess server(db, options);
        QVERIFY2(server.start(), qPrintable(server.output()));
        {
            HttpsClient setUp = server.client();
            QCOMPARE(setUp.post("/test/v1/users", {{"email", "ana@example.com"}, {"password", kPassword}}).status, 201);
        }
        HostileClients hostile(server.port(), 40, 100);
        QTRY_VERIFY_WITH_TIMEOUT(hostile.connected() >= 100, 20000);
        QTest::qWait(3000); // some of them now trickle for longer than a moment

        for (int attempt = 0; attempt < 5; ++attempt) {
            HttpsClient client = server.client();
            client.setTimeout(2s);
            QElapsedTimer timer;
            timer.start();
            const Reply session = client.post("/auth/v1/token?grant_type=password",
                                              {{"email", "ana@example.com"}, {"password", kPassword}});
            QVERIFY2(session.status == 200, qPrintable(QStringLiteral("attempt %1: sign-in %2 after %3 ms")
                                                           .arg(attempt)
                                                           .arg(session.status)
                                                           .arg(timer.elapsed())));
            const Reply renewed = client.post("/auth/v1/token?grant_type=refresh_token",
                                              {{"refresh_token", session.json["refresh_token"]}});
            QVERIFY2(renewed.status == 200, qPrintable(QStringLiteral("attempt %1: renewal %2 after %3 ms")
                                                           .arg(attempt)
                                                           .arg(renewed.status)
                                                           .arg(timer.elapsed())));
            qInfo("attempt %d: signed in and renewed in %lld ms beside %d hostile connections", attempt,
                  timer.elapsed(), hostile.connected());
            QTest::qWait(500);
        }
    }

    void connectionLimits()
    {
        TestDatabase db;
        BackendProcess::Options options;
        options.extraArguments = {QStringLiteral("--request-deadline"),        QStringLiteral("1"),
                                  QStringLiteral("--keep-alive-idle"),         QStringLiteral("1"),
                                  QStringLiteral("--requests-per-connection"), QStringLiteral("3"),
                                  QStringLiteral("--connections-per-address"), QStringLiteral("2")};
        BackendProcess server(db, options);
        QVERIFY2(server.start(), qPrintable(server.output()));
        const int port = server.port();

        // A request trickling in, a byte every 200 ms, is cut at its deadline.
        {
            RawTlsConnection trickler;
            QVERIFY(trickler.open(port, "127.0.0.2", 200ms));
            const std::string request = healthRequest(port);
            QElapsedTimer timer;
            timer.start();
            bool cut = false;
            for (std::size_t at = 0; !cut && timer.elapsed() < 6000; ++at)
                cut = !trickler.send(request.substr(at % request.size(), 1)) || trickler.closedByServer();
            QVERIFY2(cut, "a trickled request was not cut within 6 s");
        }
        // A kept-alive connection is closed when idle, and after its third request.
        {
            RawTlsConnection kept;
            QVERIFY(kept.open(port, "127.0.0.3"));
            QVERIFY(kept.send(healthRequest(port)));
            QVERIFY(answerOf(kept).find("200 OK") != std::string::npos);
            QElapsedTimer timer;
            timer.start();
            while (!kept.closedByServer() && timer.elapsed() < 4000) {
            }
            QVERIFY2(timer.elapsed() < 4000, "an idle connection was kept for 4 s");

            QVERIFY(kept.open(port, "127.0.0.3"));
            std::string answer;
            for (int i = 0; i < 3; ++i) {
                QVERIFY(kept.send(healthRequest(port)));
                answer = answerOf(kept);
                QVERIFY2(answer.find("200 OK") != std::string::npos, answer.c_str());
                QCOMPARE(answer.find("Connection: close") != std::string::npos, i == 2);
            }
            QVERIFY(kept.closedByServer());
        }
        // Two connections of one address at once; the third is refused, another address's is not.
        {
            RawTlsConnection first;
            RawTlsConnection second;
            RawTlsConnection third;
            RawTlsConnection elsewhere;
            QVERIFY(first.open(port, "127.0.0.4"));
            QVERIFY(second.open(port, "127.0.0.4"));
            QVERIFY(!third.open(port, "127.0.0.4") || !third.send(healthRequest(port)) || third.receive().empty());
            QVERIFY(elsewhere.open(port, "127.0.0.5"));
            QVERIFY(elsewhere.send(healthRequest(port)));
            QVERIFY(answerOf(elsewhere).find("200 OK") != std::string::npos);
            first.close();
            QTRY_VERIFY([&] {
                RawTlsConnection again;
                return again.open(port, "127.0.0.4") && again.send(healthRequest(port)) && !again.receive().empty();
            }());
        }
    }
};

KORVIK_TEST_GUILESS_MAIN(BackendLoadTest)
#include "backend_load_test.moc"
