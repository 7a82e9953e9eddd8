/*
 * Checks that the account database is reachable only through a workspace container, and that the
 * container's end releases its files. The fixture supplies config, access, user and workspaces;
 * each test builds its container from them and reads providers out of it. Database work runs
 * through run(), whose future delivers the rows or the error. Tests that open a database drop
 * their own handle first and then the container, since only then can the count of open files be
 * expected to reach zero.
 */
#include "account_workspace_fixture.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/app_database.h"
#include "core/errors/errors.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/account_workspace_providers.h"
#include "features/account/data/account_workspaces.h"
#include "task_wait.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace korvik::account;
using korvik::app::providers::ProviderContainer;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::waitForFuture;

namespace {

// How many of this process's open files are the database file or its companions.
int openHandlesOn(const QString &databasePath)
{
    // Linux lists a process's open files as links in /proc/self/fd. Matching by prefix also counts
    // SQLite's companions: with korvik_app.sqlite and korvik_app.sqlite-wal open once each, the
    // result is 2.
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed because descriptors of pipes and sockets look like broken links,
    // which are otherwise left out.
    const QStringList names = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (QFile::symLinkTarget(fds.filePath(name)).startsWith(databasePath))
            ++count;
    }
    return count;
}

// Reads the whole file for a byte comparison; a file that can't be opened gives an empty array.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class AccountWorkspaceContainerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void rootContainerHasNoDatabase();
    void containerHoldsTheFourOverridesAndClosesItsDatabase();
    void databaseOfAnotherAccountFailsAndStaysUnchanged();

private:
    // Made afresh for every test; the container under test is made by the test itself.
    std::unique_ptr<AccountWorkspaceFixture> m_workspace;
    // Path of the database file for the fixture's own user, where both the container and the
    // copied foreign file are expected.
    QString mainPath() const { return m_workspace->mainPath(); }
};

void AccountWorkspaceContainerTest::init()
{
    // Replacing the fixture discards the previous one, so no test finds a database left by
    // another.
    m_workspace = std::make_unique<AccountWorkspaceFixture>();
}

void AccountWorkspaceContainerTest::rootContainerHasNoDatabase()
{
    // Made without overrides, so the providers show their defaults: the database throws and the
    // workspace user is empty.
    ProviderContainer root;
    try {
        root.read(korvik::app::appDatabaseProvider);
        QFAIL("a database outside a workspace");
    } catch (const korvik::StateError &error) {
        QCOMPARE(error.message(), QStringLiteral("Radni prostor mora biti izabran potvrđenim nalogom."));
    }
    QVERIFY(!root.read(workspaceUserProvider));
}

void AccountWorkspaceContainerTest::containerHoldsTheFourOverridesAndClosesItsDatabase()
{
    auto container = createAccountWorkspaceContainer(m_workspace->config(), m_workspace->access(), m_workspace->user(),
                                                     std::nullopt, m_workspace->workspaces());
    // Three overrides are compared directly with what was passed in; the fourth, the database, is
    // checked by using it.
    QCOMPARE(container->read(accountConfigProvider), m_workspace->config());
    QCOMPARE(container->read(workspaceUserProvider), std::optional<QString>(m_workspace->user()));
    QCOMPARE(korvik::testsupport::waitForTask(container->future(accountAccessProvider)), m_workspace->access());

    {
        // The inner scope ends the test's own hold on the database before the container is reset;
        // a copy still alive could keep the files open.
        auto db = container->read(korvik::app::appDatabaseProvider);
        // A second read must give the same object, not a second connection to the file.
        QCOMPARE(container->read(korvik::app::appDatabaseProvider), db);
        auto work = [](korvik::database::Session &session) {
            return session.rawSelect(QStringLiteral("SELECT user_id, authority FROM account_workspace_binding"));
        };
        const auto rows = waitForFuture(db->run(std::move(work)));
        // One binding row ties the file to its account; the next test relies on that binding being
        // checked.
        QCOMPARE(rows.size(), 1);
        QVERIFY(QFileInfo::exists(mainPath()));
        // Shows that the handle count really sees the open database, which gives the zero after
        // the reset its meaning.
        QVERIFY(openHandlesOn(mainPath()) > 0);
    }

    container.reset();
    QCOMPARE(openHandlesOn(mainPath()), 0);
}

void AccountWorkspaceContainerTest::databaseOfAnotherAccountFailsAndStaysUnchanged()
{
    const QString otherUser = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    // The other account's own workspace file, copied into this account's folder.
    const QString path =
        m_workspace->workspaces()->prepare(otherUser, workspaceAuthority(m_workspace->config()), std::nullopt);
    const QString target = m_workspace->accountFolder();
    // The folder may not exist yet, as no container has opened this account's workspace;
    // QFile::copy does not create folders and refuses to overwrite a file.
    QVERIFY(QDir().mkpath(target));
    QVERIFY(QFile::copy(path, target + "/korvik_app.sqlite"));
    // Taken after the copy and before the container exists, so it records the foreign file
    // untouched.
    const QByteArray before = fileBytes(mainPath());

    auto container = createAccountWorkspaceContainer(m_workspace->config(), m_workspace->access(), m_workspace->user(),
                                                     std::nullopt, m_workspace->workspaces());
    // Reading the provider is expected to succeed, so it stays outside the try; the refusal
    // arrives through the future of the first piece of work.
    auto db = container->read(korvik::app::appDatabaseProvider);
    auto work = [](korvik::database::Session &session) {
        return session.rawSelect(QStringLiteral("SELECT count(*) FROM companies"));
    };
    try {
        waitForFuture(db->run(std::move(work)));
        QFAIL("opened a database of another account");
    } catch (const korvik::StateError &error) {
        QCOMPARE(error.message(), QStringLiteral("Radni prostor pripada drugom nalogu."));
    }
    // Released before the container, so that the file is closed when its bytes are compared and
    // anything written on closing would show.
    db.reset();
    container.reset();
    QCOMPARE(fileBytes(mainPath()), before);
    QCOMPARE(openHandlesOn(mainPath()), 0);
}

KORVIK_TEST_GUILESS_MAIN(AccountWorkspaceContainerTest)
#include "account_workspace_container_test.moc"
