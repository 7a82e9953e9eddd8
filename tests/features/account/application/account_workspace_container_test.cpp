#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/app_database.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/errors/errors.h"
#include "core/platform/known_folders.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/account_workspace_providers.h"
#include "features/account/application/local_account_backend.h"
#include "features/account/data/account_workspaces.h"
#include "task_wait.h"
#include "test_main.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace korvik::account;
using korvik::app::providers::ProviderContainer;

namespace {

const QString kUser = LocalAccountBackend::localUserId();
const AccountConfig kConfig(QStringLiteral("production"), QStringLiteral("https://project.example.com"),
                            QStringLiteral("sb_publishable_x"));

template <typename T> QCoro::Task<T> awaited(QFuture<T> future)
{
    co_return co_await future;
}

// How many of this process's open files are the database file or its companions.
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
    QString mainPath() const
    {
        return QFileInfo(m_root->path()).canonicalFilePath() + "/documents/Trevalo/" + kUser + "/korvik_app.sqlite";
    }

    std::unique_ptr<QTemporaryDir> m_root;
    std::shared_ptr<AccountWorkspaces> m_workspaces;
    std::shared_ptr<AccountAccess> m_access;
};

void AccountWorkspaceContainerTest::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    m_workspaces =
        std::make_shared<AccountWorkspaces>(std::make_shared<korvik::platform::RootedKnownFolders>(m_root->path()));
    m_access = std::make_shared<AccountAccess>(std::make_shared<LocalAccountBackend>(),
                                               korvik::diagnostics::NavigationDiagnostics::instance(),
                                               AccountAccess::ForgetUser());
}

void AccountWorkspaceContainerTest::rootContainerHasNoDatabase()
{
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
    auto container = createAccountWorkspaceContainer(kConfig, m_access, kUser, std::nullopt, m_workspaces);
    QCOMPARE(container->read(accountConfigProvider), kConfig);
    QCOMPARE(container->read(workspaceUserProvider), std::optional<QString>(kUser));
    QCOMPARE(korvik::testsupport::waitForTask(container->future(accountAccessProvider)), m_access);

    {
        auto db = container->read(korvik::app::appDatabaseProvider);
        QCOMPARE(container->read(korvik::app::appDatabaseProvider), db);
        auto work = [](korvik::database::Session &session) {
            return session.rawSelect(QStringLiteral("SELECT user_id, authority FROM account_workspace_binding"));
        };
        const auto rows = korvik::testsupport::waitForTask(awaited(db->run(std::move(work))));
        QCOMPARE(rows.size(), 1);
        QVERIFY(QFileInfo::exists(mainPath()));
        QVERIFY(openHandlesOn(mainPath()) > 0);
    }

    container.reset();
    QCOMPARE(openHandlesOn(mainPath()), 0);
}

void AccountWorkspaceContainerTest::databaseOfAnotherAccountFailsAndStaysUnchanged()
{
    const QString otherUser = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    // The other account's own workspace file, copied into this account's folder.
    const QString path = m_workspaces->prepare(otherUser, workspaceAuthority(kConfig), std::nullopt);
    const QString target = QFileInfo(m_root->path()).canonicalFilePath() + "/documents/Trevalo/" + kUser;
    QVERIFY(QDir().mkpath(target));
    QVERIFY(QFile::copy(path, target + "/korvik_app.sqlite"));
    const QByteArray before = fileBytes(mainPath());

    auto container = createAccountWorkspaceContainer(kConfig, m_access, kUser, std::nullopt, m_workspaces);
    auto db = container->read(korvik::app::appDatabaseProvider);
    auto work = [](korvik::database::Session &session) {
        return session.rawSelect(QStringLiteral("SELECT count(*) FROM companies"));
    };
    try {
        korvik::testsupport::waitForTask(awaited(db->run(std::move(work))));
        QFAIL("opened a database of another account");
    } catch (const korvik::StateError &error) {
        QCOMPARE(error.message(), QStringLiteral("Radni prostor pripada drugom nalogu."));
    }
    db.reset();
    container.reset();
    QCOMPARE(fileBytes(mainPath()), before);
    QCOMPARE(openHandlesOn(mainPath()), 0);
}

KORVIK_TEST_GUILESS_MAIN(AccountWorkspaceContainerTest)
#include "account_workspace_container_test.moc"
