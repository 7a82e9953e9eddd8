/*
 * Builds a test's account workspace from the workspace code itself, with in-memory fakes for the
 * account backend and the credential stores. The constructor prepares paths and account state but
 * opens no workspace; the first call of container(), directly or through database() or execute(),
 * opens the main one and keeps it. openWorkspace() does the opening for the main container and for
 * extra ones, which share the same account access and AccountWorkspaces object.
 */
#include "account_workspace_fixture.h"

#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/app_database.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/platform/known_folders.h"
#include "core/platform/memory_credential_store.h"
#include "fake_account_backend.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_workspace_providers.h"
#include "features/account/data/account_workspaces.h"
#include "task_wait.h"

#include <QFileInfo>

namespace korvik::testsupport {

AccountWorkspaceFixture::AccountWorkspaceFixture() : AccountWorkspaceFixture(QString()) {}

// The initialisers run in the header's declaration order and depend on it: m_rootPath reads
// m_root, and m_access reads m_config. Destruction runs in reverse, so the container is released
// first and the temporary folder removed last.
AccountWorkspaceFixture::AccountWorkspaceFixture(const QString &fixedRoot)
    : m_rootPath(fixedRoot.isEmpty() ? m_root.path() : fixedRoot), m_user(FakeAccountBackend::localUserId()),
      m_config(QStringLiteral("production"), QStringLiteral("https://project.example.com"),
               QStringLiteral("sb_publishable_x")),
      m_workspaces(
          std::make_shared<account::AccountWorkspaces>(std::make_shared<platform::RootedKnownFolders>(m_rootPath))),
      m_access(std::make_shared<account::AccountAccess>(
          std::make_shared<FakeAccountBackend>(), memoryAccountStore(m_config.keyNamespace()),
          diagnostics::NavigationDiagnostics::instance(), account::AccountAccess::ForgetUser()))
{
}

// Out of line: the members' types are complete only here.
AccountWorkspaceFixture::~AccountWorkspaceFixture() = default;

app::providers::ProviderContainer &AccountWorkspaceFixture::container()
{
    if (!m_container)
        m_container = openWorkspace(std::nullopt);
    return *m_container;
}

std::shared_ptr<database::AppDatabase> AccountWorkspaceFixture::database()
{
    return container().read(app::appDatabaseProvider);
}

std::unique_ptr<app::providers::ProviderContainer>
AccountWorkspaceFixture::openWorkspace(const std::optional<QString> &path) const
{
    // Secrets of the workspace (the SEF keys) stay in memory: a test never reaches the keyring.
    std::vector<app::providers::Override> overrides;
    // Each call makes a new store, so secrets saved through one container are not seen through
    // another.
    overrides.push_back(app::credentialStoreProvider.overrideWithValue(
        std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::MemoryCredentialStore>())));
    return account::createAccountWorkspaceContainer(m_config, m_access, m_user, path, m_workspaces,
                                                    std::move(overrides));
}

void AccountWorkspaceFixture::execute(const QString &sql)
{
    auto work = [sql](database::Session &session) { return session.execute(sql); };
    waitForFuture(database()->run(std::move(work)));
}

QString AccountWorkspaceFixture::root() const
{
    // canonicalFilePath() gives an empty string for a path that does not exist, so a fixed root
    // must be created before this is called; otherwise accountFolder() and mainPath() would start
    // at /documents.
    return QFileInfo(m_rootPath).canonicalFilePath();
}

QString AccountWorkspaceFixture::accountFolder() const
{
    return root() + QStringLiteral("/documents/Trevalo/") + m_user;
}

QString AccountWorkspaceFixture::mainPath() const
{
    return accountFolder() + QStringLiteral("/korvik_app.sqlite");
}

} // namespace korvik::testsupport
