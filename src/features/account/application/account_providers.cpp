/*
 * Builds the account feature from build settings and wires it into the provider container.
 * Start-up reads the configuration, credential store, certificates and forget-user hook through
 * the container, so an override of any of them takes effect there. One credential-backed store is
 * shared by the client's session and PKCE storage and by the account state, and one client serves
 * the backend. The order is fixed: check the configuration, initialise the client, then build and
 * start the state on top of it. The SEF check waits for that result and compares its user with the
 * workspace owner.
 */
#include "features/account/application/account_providers.h"

#include "core/diagnostics/navigation_diagnostics.h"
#include "core/platform/keychain_credential_store.h"
#include "features/account/application/account_startup_failure.h"
#include "features/account/application/supabase_account_backend.h"
#include "features/account/data/auth_client.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/data/secure_auth_storage.h"
#include "features/account/domain/account_failure.h"

#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QUrl>

namespace korvik::account {

using app::providers::FutureProvider;
using app::providers::Provider;
using app::providers::Ref;

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.account.startup")

// The extra certificate and the local account belong to a backend on this machine only.
bool isLoopbackBackend(const QString &projectUrl)
{
    const QString host = QUrl(projectUrl).host();
    if (host == QLatin1StringView("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QList<QSslCertificate> buildTrustedCertificates()
{
    const QString path = QStringLiteral(KORVIK_ACCOUNT_TRUSTED_CERTIFICATE);
    // Reads the build's own configuration, not accountConfigProvider, so overriding that provider
    // does not change which certificate is loaded.
    if (path.isEmpty() || !isLoopbackBackend(buildAccountConfig().projectUrl()))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // An unreadable file gives an empty list, not an error, so start-up goes on with the
        // system's certificates alone.
        qCInfo(lc) << "the local backend's certificate is not there (yet):" << path;
        return {};
    }
    return QSslCertificate::fromData(file.readAll(), QSsl::Pem);
}

// `ref` is taken by value because the coroutine still uses it after the suspension in
// initialize().
QCoro::Task<std::shared_ptr<AccountAccess>> startAccountAccess(Ref ref)
{
    auto &diagnostics = diagnostics::NavigationDiagnostics::instance();
    // Moved on before each step's work begins, so the catch below names the step that was running:
    // a throw from initialize() is reported as "authentication".
    AccountStartupStage stage = AccountStartupStage::configuration;
    try {
        const AccountConfig config = ref.read(accountConfigProvider);
        config.validate();
        diagnostics.event(QLatin1StringView("account.startup.config_ready"));
        auto store =
            std::make_shared<PlatformAccountStore>(ref.read(accountCredentialStoreProvider), config.keyNamespace());

        stage = AccountStartupStage::authentication;
        AuthClientOptions options;
        options.endpoint = AuthEndpoint{QUrl(config.projectUrl()), config.publishableKey(),
                                        ref.read(accountTrustedCertificatesProvider)};
        auto client = std::make_shared<AuthClient>(std::move(options), std::make_shared<SecureAuthStorage>(store),
                                                   std::make_shared<SecurePkceStorage>(store));
        // The backend connects to the client's signal only after this, so a change the client
        // emits in here is not forwarded as userChanged.
        co_await client->initialize();
        diagnostics.event(QLatin1StringView("account.startup.auth_ready"));

        stage = AccountStartupStage::access;
        auto backend = std::make_shared<SupabaseAccountBackend>(client, buildResetRedirectUrl());
        auto access = std::make_shared<AccountAccess>(backend, store, diagnostics, ref.read(forgetUserProvider));
        // Registered before start(), so the state is disposed of with the provider even when
        // start() throws. The captured pointer keeps it alive until then.
        ref.onDispose([access] { access->dispose(); });
        access->start();
        co_return access;
    } catch (const Error &error) {
        // Taken from the current exception, so the real type behind the `Error` reference is kept.
        // The stage name then replaces the reason.
        auto fields = diagnostics::DiagnosticEventFields::failure(std::current_exception());
        fields.reason = accountStartupStageName(stage);
        diagnostics.event(QLatin1StringView("account.startup.failed"), std::move(fields));
        throw AccountStartupFailure(stage, error);
    }
}

} // namespace

// Only wraps the compiled-in values; the check is left to validate() in the start-up.
AccountConfig buildAccountConfig()
{
    return AccountConfig(QStringLiteral(KORVIK_ACCOUNT_ENVIRONMENT), QStringLiteral(KORVIK_ACCOUNT_PROJECT_URL),
                         QStringLiteral(KORVIK_ACCOUNT_PUBLISHABLE_KEY));
}

QString buildResetRedirectUrl()
{
    return QStringLiteral(KORVIK_ACCOUNT_RESET_REDIRECT_URL);
}

const Provider<AccountConfig> accountConfigProvider{QStringLiteral("accountConfigProvider"),
                                                    [](Ref &) { return buildAccountConfig(); }};

const Provider<AccountAccess::ForgetUser> forgetUserProvider{QStringLiteral("forgetUserProvider"),
                                                             [](Ref &) { return AccountAccess::ForgetUser(); }};

// The lambda names its return type because it would otherwise deduce a pointer to the concrete
// keychain class.
const Provider<std::shared_ptr<platform::CredentialStore>> accountCredentialStoreProvider{
    QStringLiteral("accountCredentialStoreProvider"), [](Ref &) -> std::shared_ptr<platform::CredentialStore> {
        return std::make_shared<platform::KeychainCredentialStore>(QStringLiteral("korvik_app"));
    }};

const Provider<QList<QSslCertificate>> accountTrustedCertificatesProvider{
    QStringLiteral("accountTrustedCertificatesProvider"), [](Ref &) { return buildTrustedCertificates(); }};

const FutureProvider<std::shared_ptr<AccountAccess>> accountAccessProvider{QStringLiteral("accountAccessProvider"),
                                                                           startAccountAccess};

const Provider<std::optional<QString>> workspaceUserProvider{QStringLiteral("workspaceUserProvider"),
                                                             [](Ref &) { return std::optional<QString>(); }};

QCoro::Task<> requireAccountSef(Ref ref)
{
    const std::shared_ptr<AccountAccess> access = co_await ref.watchFuture(accountAccessProvider);
    // Read after the wait, so a workspace without an owner waits for the account state too. With
    // owner "a" and user "b" the check throws; with no owner, "b" passes.
    const std::optional<QString> owner = ref.read(workspaceUserProvider);
    // SEF operations are always allowed for the owner of the open workspace, and in a
    // workspace without an owner.
    if (owner && access->userId() != owner)
        throw AccountFailure(failure::authRequired);
}

} // namespace korvik::account
