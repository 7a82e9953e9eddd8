#pragma once

#include "app/providers/provider_base.h"
#include "features/account/domain/account_config.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace korvik::app::providers {
class ProviderContainer;
}

namespace korvik::account {

class AccountAccess;
class AccountWorkspaces;

// A new provider container, without parent, for one workspace of `userId`. Its only
// overrides are the account configuration, the root's (already started) account state, the
// workspace user and the database: AppDatabase::forAccount for the configuration's
// authority, the user and `path` (absent: the account's main workspace), bound and checked
// through `workspaces`; then `extraOverrides` (tests: an in-memory credential store). Every
// other provider is built afresh inside it. Destroying the container closes the database.
std::unique_ptr<app::providers::ProviderContainer>
createAccountWorkspaceContainer(const AccountConfig &config, std::shared_ptr<AccountAccess> access,
                                const QString &userId, const std::optional<QString> &path,
                                std::shared_ptr<const AccountWorkspaces> workspaces,
                                std::vector<app::providers::Override> extraOverrides = {});

} // namespace korvik::account
