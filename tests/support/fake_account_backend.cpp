/*
 * Plays the account server in memory: an operation notes its name in calls, then fails if the
 * test's flags ask for it, or changes the signed-in user and emits userChanged. Sign-in, sign-up
 * and restore meet in signInAs(), the one method here that sets a user. The rest wires the fake
 * into the program: startFakeAccess() builds the account state over it and a memory store, and
 * fakeAccountAccessOverride() puts that in place of the provider's own build.
 */
#include "fake_account_backend.h"

#include "core/diagnostics/navigation_diagnostics.h"
#include "core/platform/memory_credential_store.h"
#include "features/account/application/account_providers.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/domain/account_failure.h"

namespace korvik::testsupport {

QString FakeAccountBackend::localUserId()
{
    return QStringLiteral("00000000-0000-4000-8000-000000000001");
}

QCoro::Task<> FakeAccountBackend::signIn(QString, QString)
{
    calls << QStringLiteral("signIn");
    if (offline)
        throw account::AccountFailure(account::failure::network);
    // Comes after the offline check, so an offline attempt does not use up a refusal: with
    // refusedSignIns at 2, the next two online sign-ins fail and the third succeeds.
    if (refusedSignIns > 0) {
        --refusedSignIns;
        throw account::AccountFailure(account::failure::authRequired);
    }
    // The names are set before signInAs(), whose signal may lead a listener to read them at once.
    first = QStringLiteral("Lokalni");
    last = QStringLiteral("nalog");
    signInAs(localUserId());
    co_return;
}

QCoro::Task<> FakeAccountBackend::signUpWithProfile(QString, QString, QString firstName, QString lastName)
{
    calls << QStringLiteral("signUpWithProfile");
    if (offline)
        throw account::AccountFailure(account::failure::network);
    first = firstName;
    last = lastName;
    signInAs(localUserId());
    co_return;
}

QCoro::Task<> FakeAccountBackend::resetPassword(QString)
{
    calls << QStringLiteral("resetPassword");
    co_return;
}

QCoro::Task<> FakeAccountBackend::changePassword(QString, QString)
{
    calls << QStringLiteral("changePassword");
    co_return;
}

QCoro::Task<> FakeAccountBackend::reauthenticate(QString)
{
    calls << QStringLiteral("reauthenticate");
    co_return;
}

QCoro::Task<> FakeAccountBackend::restoreAccountSession(QString userId, QString)
{
    calls << QStringLiteral("restoreAccountSession");
    if (offline)
        throw account::AccountFailure(account::failure::network);
    signInAs(userId);
    co_return;
}

QCoro::Task<> FakeAccountBackend::signOut()
{
    calls << QStringLiteral("signOut");
    // The local sign-out is complete before failSignOut is looked at, so a test can see a failure
    // reach the caller although nobody is signed in any more.
    user.clear();
    Q_EMIT userChanged(QString());
    if (failSignOut)
        throw account::AccountFailure(account::failure::network);
    co_return;
}

void FakeAccountBackend::signInAs(const QString &userId)
{
    user = userId;
    Q_EMIT userChanged(user);
}

std::shared_ptr<account::PlatformAccountStore> memoryAccountStore(const QString &keyNamespace)
{
    return std::make_shared<account::PlatformAccountStore>(std::make_shared<platform::MemoryCredentialStore>(),
                                                           keyNamespace);
}

namespace {

QCoro::Task<std::shared_ptr<account::AccountAccess>> startFakeAccess(app::providers::Ref ref,
                                                                     std::shared_ptr<FakeAccountBackend> backend)
{
    auto access = std::make_shared<account::AccountAccess>(
        backend, memoryAccountStore(ref.read(account::accountConfigProvider).keyNamespace()),
        diagnostics::NavigationDiagnostics::instance(), ref.read(account::forgetUserProvider));
    // Registered before start(), so that the cleanup is already in place should starting throw.
    ref.onDispose([access] { access->dispose(); });
    access->start();
    co_return access;
}

} // namespace

app::providers::Override fakeAccountAccessOverride(std::shared_ptr<FakeAccountBackend> backend)
{
    return account::accountAccessProvider.overrideWith(
        [backend](app::providers::Ref ref) { return startFakeAccess(std::move(ref), backend); });
}

} // namespace korvik::testsupport
