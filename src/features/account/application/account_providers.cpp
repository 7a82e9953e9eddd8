#include "features/account/application/account_providers.h"

#include "core/diagnostics/navigation_diagnostics.h"
#include "features/account/application/account_startup_failure.h"
#include "features/account/application/local_account_backend.h"

namespace korvik::account {

using app::providers::FutureProvider;
using app::providers::Provider;
using app::providers::Ref;

namespace {

QCoro::Task<std::shared_ptr<AccountAccess>> startAccountAccess(Ref ref)
{
    auto &diagnostics = diagnostics::NavigationDiagnostics::instance();
    AccountStartupStage stage = AccountStartupStage::configuration;
    try {
        const AccountConfig config = ref.read(accountConfigProvider);
        config.validate();
        diagnostics.event(QLatin1StringView("account.startup.config_ready"));

        stage = AccountStartupStage::authentication;
        auto backend = localAccountBackend();
        diagnostics.event(QLatin1StringView("account.startup.auth_ready"));

        stage = AccountStartupStage::access;
        auto access = std::make_shared<AccountAccess>(backend, diagnostics);
        ref.onDispose([access] { access->dispose(); });
        access->start();
        co_return access;
    } catch (const Error &error) {
        auto fields = diagnostics::DiagnosticEventFields::failure(std::current_exception());
        fields.reason = accountStartupStageName(stage);
        diagnostics.event(QLatin1StringView("account.startup.failed"), std::move(fields));
        throw AccountStartupFailure(stage, error);
    }
}

} // namespace

AccountConfig buildAccountConfig()
{
    return AccountConfig(QStringLiteral(KORVIK_ACCOUNT_ENVIRONMENT), QStringLiteral(KORVIK_ACCOUNT_PROJECT_URL),
                         QStringLiteral(KORVIK_ACCOUNT_PUBLISHABLE_KEY));
}

const Provider<AccountConfig> accountConfigProvider{QStringLiteral("accountConfigProvider"),
                                                    [](Ref &) { return buildAccountConfig(); }};

const FutureProvider<std::shared_ptr<AccountAccess>> accountAccessProvider{QStringLiteral("accountAccessProvider"),
                                                                           startAccountAccess};

const Provider<std::optional<QString>> workspaceUserProvider{QStringLiteral("workspaceUserProvider"),
                                                             [](Ref &) { return std::optional<QString>(); }};

std::shared_ptr<LocalAccountBackend> localAccountBackend()
{
    static const auto backend = std::make_shared<LocalAccountBackend>();
    return backend;
}

} // namespace korvik::account
