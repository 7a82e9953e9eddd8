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

        const std::string failure =
            newClientsServed([&server] { return server.client(); }, "ana@example.com", kPassword, 5);
        QVERIFY2(failure.empty(), failure.c_str());
    }

    void connectionLimits()
    {
        TestDatabase db;
        BackendProcess::Options options;
        options.extraArguments = {QStringLiteral("--request-deadline"),        QStringLiteral("1"),
                                  QStringLiteral("--keep-alive-idle"),         QStringLiteral("1"),
                                  QStringLiteral("--requests-per-connection"), QStringLiteral("3")};
        BackendProcess server(db, options);
        QVERIFY2(server.start(), qPrintable(server.output()));
        const int port = server.port();

        // A request trickling in, a byte every 200 ms, is cut at its deadline.
        {
            RawTlsConnection trickler;
            QVERIFY(trickler.open(port, "127.0.0.2"));
            trickler.setTimeout(200ms);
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
        // Two connections of one address at once; the third is refused, another address's is not
        // (with the usual deadline: the two wait without sending).
        {
            BackendProcess::Options capped;
            capped.extraArguments = {QStringLiteral("--connections-per-address"), QStringLiteral("2")};
            BackendProcess cappedServer(db, capped);
            QVERIFY2(cappedServer.start(), qPrintable(cappedServer.output()));
            const int cappedPort = cappedServer.port();
            RawTlsConnection first;
            RawTlsConnection second;
            RawTlsConnection third;
            RawTlsConnection elsewhere;
            QVERIFY(first.open(cappedPort, "127.0.0.4"));
            QVERIFY(second.open(cappedPort, "127.0.0.4"));
            QVERIFY(!third.open(cappedPort, "127.0.0.4") || !third.send(healthRequest(cappedPort)) ||
                    third.receive().empty());
            QVERIFY(elsewhere.open(cappedPort, "127.0.0.5"));
            QVERIFY(elsewhere.send(healthRequest(cappedPort)));
            QVERIFY(answerOf(elsewhere).find("200 OK") != std::string::npos);
            first.close();
            // Its thread notices the close and frees the place (a loop: each try may wait).
            QElapsedTimer timer;
            timer.start();
            bool admitted = false;
            while (!admitted && timer.elapsed() < 15000) {
                RawTlsConnection again;
                admitted = again.open(cappedPort, "127.0.0.4", 2000ms) && again.send(healthRequest(cappedPort)) &&
                           !again.receive().empty();
                if (!admitted)
                    QTest::qWait(100);
            }
            QVERIFY(admitted);
        }
    }
};

KORVIK_TEST_GUILESS_MAIN(BackendLoadTest)
#include "backend_load_test.moc"
