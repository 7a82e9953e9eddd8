// Two instances of the server over one database behind nginx, configured with the block of
// backend/README.md: a session opened at one instance is renewed and used at the other, the
// proxy balances between them, and slow and idle clients at the proxy do not keep a new
// client out.

#include "backend_harness.h"
#include "raw_tls.h"
#include "test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

using namespace korvik::backendtest;

namespace {

const std::string kPassword = "Lozinka2024";

int freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

QString readmeConfiguration()
{
    QFile readme(QStringLiteral(KORVIK_BACKEND_README));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    static const QRegularExpression block(QStringLiteral("```nginx\\n(.*?)```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    return block.match(text).captured(1);
}

// nginx on a loopback port with a private prefix, stopped with the object.
class Nginx
{
public:
    bool start(const QMap<QString, QString> &values)
    {
        QString configuration = readmeConfiguration();
        if (configuration.isEmpty()) {
            m_output = QStringLiteral("no nginx block in backend/README.md");
            return false;
        }
        for (auto it = values.begin(); it != values.end(); ++it)
            configuration.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(it.key())), it.value());
        configuration.replace(QRegularExpression(QStringLiteral("\\bPREFIX\\b")), m_prefix.path());
        // Its workers, which drop root, reach the prefix's folders.
        QFile::setPermissions(m_prefix.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther);
        QFile file(m_prefix.filePath(QStringLiteral("nginx.conf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(configuration.toUtf8()) < 0)
            return false;
        file.close();
        const QString program = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")});
        if (program.isEmpty()) {
            m_output = QStringLiteral("no nginx: install nginx-light (scripts/install-deps)");
            return false;
        }
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(program, {QStringLiteral("-p"), m_prefix.path(), QStringLiteral("-c"), file.fileName(),
                                  QStringLiteral("-g"), QStringLiteral("daemon off;")});
        return m_process.waitForStarted(10000);
    }

    ~Nginx()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString output()
    {
        QFile log(m_prefix.filePath(QStringLiteral("error.log")));
        const QString logged =
            log.exists() && log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        return m_output + QString::fromUtf8(m_process.readAll()) + logged;
    }

    QString prefix() const { return m_prefix.path(); }

private:
    QTemporaryDir m_prefix;
    QProcess m_process;
    QString m_output;
};

// The instance's request log entries of a path.
int entriesOf(const BackendProcess &instance, const std::string &path)
{
    const Reply log = instance.client().get("/test/v1/log");
    int count = 0;
    for (const Json &entry : log.json)
        count += entry["path"] == path ? 1 : 0;
    return count;
}

} // namespace

class BackendProxyTest : public QObject
{
    Q_OBJECT

private slots:
    void twoInstancesBehindNginx()
    {
        const int proxyPort = freePort();
        const QString publicUrl = QStringLiteral("https://127.0.0.1:%1").arg(proxyPort);
        TestDatabase db;
        BackendProcess::Options options;
        options.testProcedures = true;
        options.extraArguments = {QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.1"),
                                  QStringLiteral("--public-url"), publicUrl};
        BackendProcess one(db, options);
        QVERIFY2(one.start(), qPrintable(one.output()));
        // The second instance signs with the first one's secret and shows its certificate.
        BackendProcess two(db, options);
        const QString firstState = one.stateFolder() + QStringLiteral("/state/");
        const QString secondState = two.stateFolder() + QStringLiteral("/state/");
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QVERIFY(QDir().mkpath(secondState + QStringLiteral("tls")));
        QFile::setPermissions(secondState, ownerOnly);
        QFile::setPermissions(secondState + QStringLiteral("tls"), ownerOnly);
        for (const QString &name :
             {QStringLiteral("jwt-secret"), QStringLiteral("tls/cert.pem"), QStringLiteral("tls/key.pem")}) {
            QVERIFY(QFile::copy(firstState + name, secondState + name));
            QFile::setPermissions(secondState + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        QVERIFY2(two.start(), qPrintable(two.output()));
        QCOMPARE(two.secret(), one.secret());

        // Directly: signed in at one, renewed and used at the other, and back.
        QCOMPARE(one.client().post("/test/v1/users", {{"email", "ana@example.com"}, {"password", kPassword}}).status,
                 201);
        HttpsClient atOne = one.client();
        HttpsClient atTwo = two.client();
        const Reply session =
            atOne.post("/auth/v1/token?grant_type=password", {{"email", "ana@example.com"}, {"password", kPassword}});
        QVERIFY2(session.status == 200, session.body.c_str());
        const Reply renewed =
            atTwo.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", session.json["refresh_token"]}});
        QVERIFY2(renewed.status == 200, renewed.body.c_str());
        const Reply called = atTwo.post("/rest/v1/rpc/test_whoami", {{"note", "druga"}},
                                        HttpsClient::bearer(renewed.json["access_token"]));
        QVERIFY2(called.status == 200, called.body.c_str());
        QCOMPARE_JSON(called.json["caller"], session.json["user"]["id"]);
        QCOMPARE(atOne.get("/auth/v1/user", HttpsClient::bearer(renewed.json["access_token"])).status, 200);
        // The renewal at two retired the token at one as well.
        QCOMPARE(
            atOne.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", session.json["refresh_token"]}})
                .status,
            400);

        // Behind nginx, which shows the first instance's certificate.
        Nginx nginx;
        const QString tls = one.stateFolder() + QStringLiteral("/state/tls/");
        QVERIFY2(nginx.start({{QStringLiteral("LISTEN"), QStringLiteral("127.0.0.1:%1").arg(proxyPort)},
                              {QStringLiteral("CERT"), tls + QStringLiteral("cert.pem")},
                              {QStringLiteral("KEY"), tls + QStringLiteral("key.pem")},
                              {QStringLiteral("BACKEND_ONE"), QStringLiteral("127.0.0.1:%1").arg(one.port())},
                              {QStringLiteral("BACKEND_TWO"), QStringLiteral("127.0.0.1:%1").arg(two.port())},
                              {QStringLiteral("BACKEND_CA"), tls + QStringLiteral("cert.pem")},
                              {QStringLiteral("BACKEND_NAME"), QStringLiteral("localhost")}}),
                 qPrintable(nginx.output()));
        const auto atProxy = [&] { return HttpsClient(proxyPort, one.certificateFile(), kPublishableKey); };
        QTRY_COMPARE_WITH_TIMEOUT(atProxy().get("/auth/v1/health").status, 200, 10000);

        HttpsClient proxied = atProxy();
        const Reply opened =
            proxied.post("/auth/v1/token?grant_type=password", {{"email", "ana@example.com"}, {"password", kPassword}});
        QVERIFY2(opened.status == 200, qPrintable(QString::fromStdString(opened.body) + nginx.output()));
        const Reply again =
            proxied.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", opened.json["refresh_token"]}});
        QVERIFY2(again.status == 200, again.body.c_str());
        // Both instances answer, in turn, the calls of one client.
        const std::string call = "/rest/v1/rpc/test_whoami";
        const int beforeOne = entriesOf(one, call);
        const int beforeTwo = entriesOf(two, call);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(proxied.post(call, Json::object(), HttpsClient::bearer(again.json["access_token"])).status, 200);
        QTRY_COMPARE(entriesOf(one, call) + entriesOf(two, call), beforeOne + beforeTwo + 10);
        QVERIFY2(entriesOf(one, call) >= beforeOne + 2, qPrintable(nginx.output()));
        QVERIFY2(entriesOf(two, call) >= beforeTwo + 2, qPrintable(nginx.output()));
        QCOMPARE(proxied.get("/test/v1/log").status, 404);

        // Slow and idle clients at the proxy.
        {
            HostileClients hostile(proxyPort, 40, 100);
            QTRY_VERIFY_WITH_TIMEOUT(hostile.connected() >= 100, 20000);
            QTest::qWait(3000);
            const std::string failure = newClientsServed(atProxy, "ana@example.com", kPassword, 5);
            QVERIFY2(failure.empty(), qPrintable(QString::fromStdString(failure) + nginx.output()));
        }
    }
};

KORVIK_TEST_GUILESS_MAIN(BackendProxyTest)
#include "backend_proxy_test.moc"
