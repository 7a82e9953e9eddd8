#pragma once

#include "app/providers/provider.h"
#include "features/account/application/account_access.h"
#include "features/account/domain/account_config.h"

#include <QList>
#include <QSslCertificate>

#include <memory>
#include <optional>

namespace korvik::platform {
class CredentialStore;
}

namespace korvik::account {

// The build's configuration (the build settings KORVIK_ACCOUNT_*).
AccountConfig buildAccountConfig();
// The address of the password-reset page the reset e-mail leads to
// (KORVIK_ACCOUNT_RESET_REDIRECT_URL, an HTTPS URL whose path is "/password-reset/").
QString buildResetRedirectUrl();

// The constant configuration of this build; each workspace container overrides it with the
// root's value.
extern const app::providers::Provider<AccountConfig> accountConfigProvider;

// What must forget a user who signs out, beyond the account state: the desktop agent's
// forgetUser, which the composition root (KorvikApp) gives as the root container's override.
// By itself it forgets nothing.
extern const app::providers::Provider<AccountAccess::ForgetUser> forgetUserProvider;

// The OS credential store that holds the account's entries (QtKeychain, service
// "korvik_app", as the SEF keys). Tests override it with an in-memory store.
extern const app::providers::Provider<std::shared_ptr<platform::CredentialStore>> accountCredentialStoreProvider;

// Certificates trusted for the backend beyond the system's: that of the loopback backend of
// a local build (KORVIK_ACCOUNT_TRUSTED_CERTIFICATE, read from its file; never from the
// environment), none in every other build. Tests override it with their server's.
extern const app::providers::Provider<QList<QSslCertificate>> accountTrustedCertificatesProvider;

// The started account state of the process: the configuration checked, the hosted-backend
// client initialised over the account stores (a remembered user without a PIN is signed in
// again), the backend and the account state made and started. Fails with
// AccountStartupFailure naming the stage; each stage writes its diagnostics event.
extern const app::providers::FutureProvider<std::shared_ptr<AccountAccess>> accountAccessProvider;

// The owner of the open workspace; absent outside a workspace container.
extern const app::providers::Provider<std::optional<QString>> workspaceUserProvider;

// The account check of the SEF services, run before every remote SEF operation: waits for
// the account state and fails with AccountFailure "AUTH_REQUIRED" when the open workspace
// has an owner and the signed-in user is someone else (or nobody).
QCoro::Task<> requireAccountSef(app::providers::Ref ref);

} // namespace korvik::account
