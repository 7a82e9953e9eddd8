/*
 * Two providers in a chain: the first turns the open database, the workspace user, the account
 * configuration and the preferences into a repository, and the second asks that repository for the
 * current step. Both take their inputs by watching them, so a change of database or user leads to
 * a new repository and then to new progress.
 */
#include "features/onboarding/application/onboarding_providers.h"

#include "app/services/providers.h"
#include "app/theme/providers/appearance_providers.h"
#include "core/database/app_database.h"
#include "core/errors/errors.h"
#include "features/account/application/account_providers.h"
#include "features/onboarding/data/onboarding_state.h"

#include <QCoro/QCoroFuture>

namespace korvik::onboarding {

using app::providers::FutureProvider;
using app::providers::Ref;

namespace {

// Asks the open connection itself which file it uses. SQLite gives an empty name for a database in
// memory, and a null column is turned into the same empty string, so the caller has one case to
// handle.
QString mainDatabaseFile(database::Session &session)
{
    std::optional<QString> file;
    int mains = 0;
    for (const database::SqlRow &row : session.rawSelect(QStringLiteral("PRAGMA database_list"))) {
        if (row.text(QStringLiteral("name")) == QStringLiteral("main")) {
            ++mains;
            file = row.text(QStringLiteral("file")).value_or(QString());
        }
    }
    // Also covers a list without any "main" row, where `file` is still unset; the dereference
    // below relies on this check. Other schemas, such as "temp", are not counted.
    if (mains != 1)
        throw StateError(TechnicalText(QStringLiteral("PRAGMA database_list has no single main database")));
    return *file;
}

// Every input is watched before the first wait, so the dependencies are registered even when the
// database query fails.
QCoro::Task<std::shared_ptr<OnboardingRepository>> loadRepository(Ref ref)
{
    const auto db = ref.watch(app::appDatabaseProvider);
    const std::optional<QString> user = ref.watch(account::workspaceUserProvider);
    const account::AccountConfig config = ref.watch(account::accountConfigProvider);
    const auto preferences = ref.watch(theme::appearancePreferencesProvider);
    auto work = [](database::Session &session) { return mainDatabaseFile(session); };
    QString file = co_await db->run(std::move(work));
    if (file.isEmpty()) {
        // The object's address is its identity while it lives; a new one is another database.
        file = QStringLiteral("memory:") + QString::number(reinterpret_cast<quintptr>(db.get()));
    }
    // The user and the file both go into the storage key, so another user or another file gets a
    // progress object of its own.
    co_return std::make_shared<OnboardingRepository>(db, preferences, config.keyNamespace(),
                                                     user.value_or(QStringLiteral("local")), file);
}

// Both futures are requested before either is awaited, so the repository is already a dependency
// when the setup flag fails.
QCoro::Task<OnboardingProgress> loadProgress(Ref ref)
{
    auto setup = ref.watchFuture(app::companySetupProvider);
    auto repositoryTask = ref.watchFuture(onboardingRepositoryProvider);
    // The flag itself is not needed: waiting for it ties this provider to its invalidations,
    // and its failure fails the progress.
    co_await std::move(setup);
    const std::shared_ptr<OnboardingRepository> repository = co_await std::move(repositoryTask);
    co_return co_await repository->load();
}

} // namespace

const FutureProvider<std::shared_ptr<OnboardingRepository>> onboardingRepositoryProvider{
    QStringLiteral("onboardingRepositoryProvider"), loadRepository};

const FutureProvider<OnboardingProgress> onboardingProgressProvider{QStringLiteral("onboardingProgressProvider"),
                                                                    loadProgress};

} // namespace korvik::onboarding
