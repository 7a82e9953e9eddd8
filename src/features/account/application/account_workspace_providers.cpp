/*
 * Builds the separate provider container in which one account workspace runs. It pins the
 * configuration, account state and user to given values and replaces the database provider with a
 * factory that opens the account's file. The factory hands the preparation step to the database
 * layer, so ownership is checked through the same workspaces object.
 */
#include "features/account/application/account_workspace_providers.h"

#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/app_database.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "features/account/application/account_providers.h"
#include "features/account/data/account_workspaces.h"

namespace korvik::account {

using app::providers::ProviderContainer;
using app::providers::Ref;

namespace {

void databaseEvent(const QString &name, const QString &)
{
    // Only the event's name: its detail is free text, which the log never takes.
    const QByteArray latin1 = name.toLatin1();
    // The view borrows the bytes of `latin1`, so that array has to stay alive during the call; a
    // view of a temporary would dangle.
    diagnostics::NavigationDiagnostics::instance().event(QLatin1StringView(latin1));
}

} // namespace

std::unique_ptr<ProviderContainer> createAccountWorkspaceContainer(const AccountConfig &config,
                                                                   std::shared_ptr<AccountAccess> access,
                                                                   const QString &userId,
                                                                   const std::optional<QString> &path,
                                                                   std::shared_ptr<const AccountWorkspaces> workspaces,
                                                                   std::vector<app::providers::Override> extraOverrides)
{
    const QString authority = workspaceAuthority(config);
    // Captures copies, since the container keeps this factory after the function returns and the
    // reference parameters may be gone by then.
    auto openDatabase = [authority, userId, path, workspaces](Ref &ref) {
        auto prepare = [workspaces](QString user, QString auth, std::optional<QString> file) {
            return prepareAccountDatabase(workspaces, std::move(user), std::move(auth), std::move(file));
        };
        std::shared_ptr<database::AppDatabase> db =
            database::AppDatabase::forAccount(authority, userId, path, prepare, databaseEvent);
        // Closes the database when the provider is disposed of, even if someone still holds the
        // shared pointer.
        ref.onDispose([db] { db->close(); });
        return db;
    };
    std::vector<app::providers::Override> overrides;
    overrides.push_back(accountConfigProvider.overrideWithValue(config));
    // A ready value, so this container never runs the account start-up a second time.
    overrides.push_back(accountAccessProvider.overrideWithValue(std::move(access)));
    overrides.push_back(workspaceUserProvider.overrideWithValue(std::optional<QString>(userId)));
    overrides.push_back(app::appDatabaseProvider.overrideWith(openDatabase));
    // Appended after the fixed four. The vector was passed by value, so its elements can be moved
    // out.
    for (app::providers::Override &override : extraOverrides)
        overrides.push_back(std::move(override));
    return std::make_unique<ProviderContainer>(std::move(overrides));
}

} // namespace korvik::account
