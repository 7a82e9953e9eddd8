// The server killed (SIGKILL) in the middle of a burst of sign-ups and started again: every
// sign-up that was answered with success signs in, and no user exists half-made.

#include "backend_harness.h"
#include "test_main.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace korvik::backendtest;

namespace {

// Twelve client threads take sign-up numbers from one shared counter and record each result by
// number, while the main thread polls the count of successes and kills the server at forty. Once
// the threads are joined, the database is queried directly with the server still down. The server
// is then started again on the same database, and each number is either signed in or signed up
// anew, so the run must end with exactly 200 users.
constexpr int kSignUps = 200;
constexpr int kClients = 12;
constexpr int kKillAfter = 40;

std::string emailOf(int i)
{
    return "nalet" + std::to_string(i) + "@example.com";
}

std::string passwordOf(int i)
{
    return "Nalet" + std::to_string(i) + "lozinka";
}

// NotSent is zero, so a zeroed array starts with nothing sent. Failed says only that no success
// arrived: its user may still have been committed before the kill.
enum Outcome : int { NotSent = 0, Answered = 1, Failed = 2 };

} // namespace

class BackendCrashTest : public QObject
{
    Q_OBJECT

private slots:
    void killedDuringSignUpBurst()
    {
        TestDatabase db;
        BackendProcess server(db);
        QVERIFY2(server.start(), qPrintable(server.output()));

        std::array<std::atomic<int>, kSignUps> outcome{};
        std::atomic<int> next{0};
        std::atomic<int> answered{0};
        std::vector<std::thread> clients;
        const int port = server.port();
        const std::string certificate = server.certificateFile();
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, port, certificate] {
                HttpsClient client(port, certificate, kPublishableKey);
                // Each number goes to one thread, so each outcome has a single writer. After the
                // kill the threads run through the remaining numbers, which fail, and so end by
                // themselves.
                for (int i = next++; i < kSignUps; i = next++) {
                    const Reply reply = client.post(
                        "/auth/v1/signup", {{"email", emailOf(i)},
                                            {"password", passwordOf(i)},
                                            {"data", {{"first_name", "Nalet"}, {"last_name", std::to_string(i)}}}});
                    const bool success =
                        reply.status == 200 && reply.json.is_object() && reply.json.contains("access_token");
                    outcome[i] = success ? Answered : Failed;
                    if (success)
                        ++answered;
                }
            });
        }
        // The second condition ends the wait when all numbers are handed out without forty
        // successes. No QVERIFY may come before the joins: it returns on failure, and destroying a
        // joinable thread ends the process.
        while (answered < kKillAfter && next < kSignUps)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        server.kill();
        for (auto &t : clients)
            t.join();

        const int succeeded = answered;
        QVERIFY2(succeeded >= kKillAfter, "the burst ended before the kill");
        QVERIFY2(succeeded < kSignUps, "the kill came after the burst");

        // Every user that exists is whole: its profile, its password hash and the session of
        // its sign-up were committed with it.
        QCOMPARE(db.scalar("SELECT count(*) FROM auth.users u WHERE NOT EXISTS"
                           " (SELECT 1 FROM auth.sessions s JOIN auth.refresh_tokens t ON t.session_id = s.id"
                           "  WHERE s.user_id = u.id) OR u.user_metadata->>'first_name' IS DISTINCT FROM 'Nalet'"),
                 std::string("0"));

        QVERIFY2(server.start(), qPrintable(server.output()));
        HttpsClient client = server.client();
        for (int i = 0; i < kSignUps; ++i) {
            const bool exists = db.scalar("SELECT count(*) FROM auth.users WHERE email = $1", {emailOf(i)}) == "1";
            // Checked one way only: a Failed sign-up may exist, but then it must sign in like the
            // others.
            if (outcome[i] == Answered)
                QVERIFY2(exists, emailOf(i).c_str());
            if (!exists) {
                // Never created: the address is free for a new sign-up.
                const Reply again =
                    client.post("/auth/v1/signup", {{"email", emailOf(i)}, {"password", passwordOf(i)}});
                QVERIFY2(again.status == 200, again.body.c_str());
                continue;
            }
            const Reply signIn =
                client.post("/auth/v1/token?grant_type=password", {{"email", emailOf(i)}, {"password", passwordOf(i)}});
            QVERIFY2(signIn.status == 200, (emailOf(i) + ": " + signIn.body).c_str());
            // The last name is the number sent at sign-up, so user 7 must come back with "7".
            QCOMPARE_JSON(signIn.json["user"]["user_metadata"]["last_name"], Json(std::to_string(i)));
        }
        QCOMPARE(db.scalar("SELECT count(*) FROM auth.users"), std::to_string(kSignUps));
    }
};

KORVIK_TEST_GUILESS_MAIN(BackendCrashTest)
#include "backend_crash_test.moc"
