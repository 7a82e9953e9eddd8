#include "app/root/workspace_host.h"

#include "app/hooks/task_runner.h"
#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "app/root/application_theme.h"
#include "app/root/application_view.h"
#include "app/root/workspace_lifecycles.h"
#include "app/services/providers.h"
#include "app/shell/app_shell.h"
#include "core/database/app_database.h"
#include "core/forms/recovery_checkpoint.h"
#include "features/account/application/account_providers.h"
#include "features/account/presentation/account_stand_ins.h"

#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace korvik::app::root {

namespace {

// The company-setup gate. STAND-IN for the onboarding progress, which does not exist yet:
// like the real progress it first reads the workspace's company table (which opens, binds
// and creates the database), then counts as "completed" and shows the shell inside the
// notification lifecycle.
class CompanySetupGate : public QWidget
{
public:
    explicit CompanySetupGate(std::optional<background::BackgroundWorkspace> workspace)
        : m_workspace(std::move(workspace))
    {
        setObjectName(QStringLiteral("companySetupGate"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_shown = makeLoadingPage();
        layout->addWidget(m_shown);
    }

    void start(providers::ProviderContainer &container)
    {
        startTask(load(QPointer<CompanySetupGate>(this), &container));
    }

private:
    static QCoro::Task<> load(QPointer<CompanySetupGate> self, providers::ProviderContainer *container)
    {
        bool ready = false;
        try {
            auto db = container->read(appDatabaseProvider);
            auto work = [](database::Session &session) {
                return session.rawSelect(QStringLiteral("SELECT count(*) FROM companies"));
            };
            co_await db->run(std::move(work));
            ready = true;
        } catch (...) {
            ready = false;
        }
        if (!self)
            co_return;
        if (ready) {
            self->replace(new NotificationLifecycle(new shell::AppShell, self->m_workspace));
            co_return;
        }
        auto *text = new QLabel(QStringLiteral("Podatke nije moguće učitati. Pokušajte ponovo."));
        text->setObjectName(QStringLiteral("companySetupFailure"));
        text->setAlignment(Qt::AlignCenter);
        self->replace(text);
    }

    void replace(QWidget *content)
    {
        delete m_shown;
        m_shown = content;
        layout()->addWidget(content);
    }

    QWidget *m_shown;
    std::optional<background::BackgroundWorkspace> m_workspace;
};

} // namespace

QWidget *makeStartupGate(providers::ProviderContainer &container, const std::optional<QString> &path)
{
    auto *gate = new QWidget;
    gate->setObjectName(QStringLiteral("startupGate"));
    auto *layout = new QVBoxLayout(gate);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto access = container.read(account::accountAccessProvider);
    if (access.hasValue() && access.value() && access.value()->userId()) {
        auto *prompt = new account::AccountPinPrompt(access.value());
        prompt->setProperty("userId", *access.value()->userId());
        layout->addWidget(prompt);
    }
    // The workspace as the desktop agent knows it. The account's main workspace, opened
    // without a path, is registered under an empty path.
    std::optional<background::BackgroundWorkspace> workspace;
    if (const std::optional<QString> user = container.read(account::workspaceUserProvider)) {
        const QString authority = account::workspaceAuthority(container.read(account::accountConfigProvider));
        workspace = background::BackgroundWorkspace::make(path.value_or(QString()), *user, authority);
    }
    auto *setup = new CompanySetupGate(std::move(workspace));
    layout->addWidget(setup, 1);
    setup->start(container);
    return gate;
}

WorkspaceHost::WorkspaceHost(ContainerFactory factory, std::optional<QString> path, QWidget *parent)
    : QWidget(parent), m_container(factory()), m_path(std::move(path))
{
    setObjectName(QStringLiteral("workspaceHost"));
    providers::ProviderScope::attach(this, m_container.get());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    new ApplicationTheme(*m_container, this);
    m_view = new ApplicationView(new BackupLifecycle(makeStartupGate(*m_container, m_path), *m_container), true);
    layout->addWidget(m_view);
}

WorkspaceHost::~WorkspaceHost()
{
    // Whatever takes the workspace away, open editors save their drafts before it goes.
    forms::RecoveryCheckpoint::flush();
    delete m_view;
    m_container.reset();
}

} // namespace korvik::app::root
