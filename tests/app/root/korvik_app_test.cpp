#include "app/root/korvik_app.h"
#include "app/root/workspace_resolution.h"
#include "app/shell/app_shell.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/platform/known_folders.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/local_account_backend.h"
#include "features/account/data/account_workspaces.h"
#include "task_wait.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace korvik::app::root;
using korvik::account::LocalAccountBackend;

namespace {

int openHandlesOn(const QString &databasePath)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    const QStringList names = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (QFile::symLinkTarget(fds.filePath(name)).startsWith(databasePath))
            ++count;
    }
    return count;
}

void addCompany(const QString &path, const QString &name)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    const QByteArray sql =
        QStringLiteral("CREATE TABLE companies (id INTEGER PRIMARY KEY, name TEXT NOT NULL, setup_completed INTEGER);"
                       "INSERT INTO companies(name) VALUES('%1');")
            .arg(name)
            .toUtf8();
    QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

class KorvikAppTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void choosingTheLocalAccountOpensItsNewWorkspace();
    void severalWorkspacesAreOfferedByCompanyName();
    void failedDiscoveryShowsTheFixedTextAndRetries();

private:
    QString accountFolder() const
    {
        return QFileInfo(m_root->path()).canonicalFilePath() + "/documents/Trevalo/" +
               LocalAccountBackend::localUserId();
    }
    void chooseLocalAccount();

    QTemporaryDir m_logs;
    std::unique_ptr<QTemporaryDir> m_root;
    std::shared_ptr<korvik::account::AccountWorkspaces> m_workspaces;
    std::unique_ptr<KorvikApp> m_app;
};

void KorvikAppTest::initTestCase()
{
    korvik::diagnostics::NavigationDiagnostics::instance().initializeIn(m_logs.path());
}

void KorvikAppTest::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QDir().mkpath(m_root->path() + "/documents");
    m_workspaces = std::make_shared<korvik::account::AccountWorkspaces>(
        std::make_shared<korvik::platform::RootedKnownFolders>(m_root->path()));
}

void KorvikAppTest::cleanup()
{
    if (m_app && m_app->findChild<korvik::app::shell::AppShell *>())
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Trevalo navigation: shell disposed.*"));
    korvik::testsupport::waitForTask(korvik::account::localAccountBackend()->signOut());
    m_app.reset();
}

void KorvikAppTest::chooseLocalAccount()
{
    m_app = std::make_unique<KorvikApp>(m_workspaces);
    m_app->resize(1280, 720);
    m_app->show();
    QTRY_COMPARE(m_app->viewKey(), QStringLiteral("account-selection"));
    QVERIFY(m_app->findChild<QLabel *>(QStringLiteral("page-title-Trevalo - Korvik nalog")));
    auto *row = m_app->findChild<QPushButton *>("knownAccount-" + LocalAccountBackend::localUserId());
    QVERIFY(row);
    row->click();
    QTRY_VERIFY(m_app->viewKey().startsWith(QStringLiteral("workspace:trevapp.account.")));
}

void KorvikAppTest::choosingTheLocalAccountOpensItsNewWorkspace()
{
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell mounted; initial section=dashboard");
    chooseLocalAccount();
    QTRY_VERIFY(m_app->findChild<korvik::app::shell::AppShell *>());
    const QString database = accountFolder() + "/korvik_app.sqlite";
    QVERIFY(QFileInfo::exists(database));
    QVERIFY(m_workspaces
                ->discover(LocalAccountBackend::localUserId(),
                           korvik::account::workspaceAuthority(korvik::account::buildAccountConfig()))
                .isEmpty()); // bound, but no company yet

    // Signing out takes the workspace away: back at the chooser, nothing left open on the file.
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell disposed; section=dashboard");
    auto access =
        korvik::testsupport::waitForTask(m_app->rootContainer().future(korvik::account::accountAccessProvider));
    korvik::testsupport::waitForTask(access->signOut());
    QCOMPARE(m_app->viewKey(), QStringLiteral("account-selection"));
    QTRY_VERIFY(!m_app->findChild<korvik::app::shell::AppShell *>());
    QTRY_COMPARE(openHandlesOn(database), 0);
}

void KorvikAppTest::severalWorkspacesAreOfferedByCompanyName()
{
    const QString user = LocalAccountBackend::localUserId();
    const QString authority = korvik::account::workspaceAuthority(korvik::account::buildAccountConfig());
    addCompany(m_workspaces->prepare(user, authority, std::nullopt), QStringLiteral("Zeta"));
    addCompany(m_workspaces->prepare(user, authority, accountFolder() + "/druga/korvik_app.sqlite"),
               QStringLiteral("Alfa"));
    chooseLocalAccount();
    QTRY_VERIFY(m_app->findChild<QLabel *>(QStringLiteral("page-title-Izaberite radni prostor")));
    auto *alfa = m_app->findChild<QPushButton *>(QStringLiteral("workspace-Alfa"));
    auto *zeta = m_app->findChild<QPushButton *>(QStringLiteral("workspace-Zeta"));
    QVERIFY(alfa && zeta);
    QVERIFY(alfa->y() < zeta->y());
    // A location that discovery did not list (say, from a notification) is never opened.
    auto *resolution = m_app->findChild<WorkspaceResolution *>();
    resolution->choose({m_root->path() + "/korvik_app.sqlite", QStringLiteral("Alfa")});
    QVERIFY(!resolution->host());
    alfa->click();
    QTRY_VERIFY(resolution->host());
    QCOMPARE(resolution->host()->property("workspacePath").toString(), accountFolder() + "/druga/korvik_app.sqlite");
}

void KorvikAppTest::failedDiscoveryShowsTheFixedTextAndRetries()
{
    // A database in the account folder whose owner is not recorded.
    QDir().mkpath(accountFolder());
    addCompany(accountFolder() + "/korvik_app.sqlite", QStringLiteral("Tuđa"));
    chooseLocalAccount();
    QLabel *text = nullptr;
    QTRY_VERIFY((text = m_app->findChild<QLabel *>(QStringLiteral("workspaceFailureText"))));
    QCOMPARE(text->text(), WorkspaceResolution::failureText());
    QFile::remove(accountFolder() + "/korvik_app.sqlite");
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell mounted; initial section=dashboard");
    m_app->findChild<QPushButton *>(QStringLiteral("workspaceRetry"))->click();
    QTRY_VERIFY(m_app->findChild<korvik::app::shell::AppShell *>());
}

KORVIK_TEST_MAIN(KorvikAppTest)
#include "korvik_app_test.moc"
