#pragma once

#include "app/providers/provider.h"
#include "features/account/application/account_access.h"
#include "features/account/domain/account_config.h"

#include <memory>
#include <optional>

namespace korvik::account {

class LocalAccountBackend;

// The build's configuration (the build settings KORVIK_ACCOUNT_*).
AccountConfig buildAccountConfig();

// The constant configuration of this build; each workspace container overrides it with the
// root's value.
extern const app::providers::Provider<AccountConfig> accountConfigProvider;

// What must forget a user who signs out, beyond the account state: the desktop agent's
// forgetUser, which the composition root (KorvikApp) gives as the root container's override.
// By itself it forgets nothing.
extern const app::providers::Provider<AccountAccess::ForgetUser> forgetUserProvider;

// The started account state of the process. Fails with AccountStartupFailure naming the stage.
extern const app::providers::FutureProvider<std::shared_ptr<AccountAccess>> accountAccessProvider;

// The owner of the open workspace; absent outside a workspace container.
extern const app::providers::Provider<std::optional<QString>> workspaceUserProvider;

// The stand-in backend behind accountAccessProvider (one per process), for the chooser.
std::shared_ptr<LocalAccountBackend> localAccountBackend();

} // namespace korvik::account
