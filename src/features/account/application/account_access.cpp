/*
 * Keeps the user, the display name and the access state in step with the backend. Users arrive
 * through start() and onUserEvent(), which call bind(); signOut() clears the fields itself. Both
 * routes end in setState(), which flushes drafts, records the transition and emits changed().
 * While signOut() runs, m_signingOut keeps backend events from binding a user again. dispose()
 * cuts off backend events and blocks later state changes.
 */
#include "features/account/application/account_access.h"

#include "core/diagnostics/navigation_diagnostics.h"
#include "core/forms/recovery_checkpoint.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/domain/account_keys.h"

#include <QPointer>
#include <QRegularExpression>

namespace korvik::account {

QString accountAccessStateName(AccountAccessState state)
{
    switch (state) {
    case AccountAccessState::checking:
        return QStringLiteral("checking");
    case AccountAccessState::authRequired:
        return QStringLiteral("authRequired");
    case AccountAccessState::online:
        return QStringLiteral("online");
    }
    // Reached only by a value outside the enumerators; with no default case, a compiler can warn
    // when a new one is not handled.
    return QStringLiteral("checking");
}

AccountAccess::AccountAccess(std::shared_ptr<AccountBackend> backend, std::shared_ptr<PlatformAccountStore> store,
                             diagnostics::NavigationDiagnostics &diagnostics, ForgetUser forgetUser, QObject *parent)
    : QObject(parent), m_backend(std::move(backend)), m_store(std::move(store)), m_diagnostics(diagnostics),
      m_forgetUser(std::move(forgetUser))
{
}

AccountAccess::~AccountAccess()
{
    dispose();
}

std::optional<QString> AccountAccess::firstName() const
{
    if (!m_displayName)
        return std::nullopt;
    const QString trimmed = m_displayName->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Trimming has to come first: a leading space would make the first piece empty. "  Ana Maria "
    // gives "Ana".
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return trimmed.split(spaces).first();
}

void AccountAccess::start()
{
    // Connected before the current user is read, so no later change is missed. Call start() once:
    // a second connection would handle each event twice.
    connect(m_backend.get(), &AccountBackend::userChanged, this, &AccountAccess::onUserEvent);
    bind(m_backend->currentUserId());
}

void AccountAccess::onUserEvent(const QString &userId)
{
    // The signal uses an empty string for nobody and m_userId uses nullopt; without this
    // conversion two signed-out states would not compare equal.
    const std::optional<QString> incoming = userId.isEmpty() ? std::nullopt : std::optional<QString>(userId);
    const bool same = incoming == m_userId;
    const QLatin1StringView reason = same        ? QLatin1StringView("same_account_refresh")
                                     : !incoming ? QLatin1StringView("signed_out")
                                                 : QLatin1StringView("account_changed");
    diagnostics::DiagnosticEventFields fields;
    fields.reason = reason;
    m_diagnostics.event(QLatin1StringView("auth.event"), std::move(fields));
    if (m_signingOut)
        return; // the backend's own signed-out event during our sign-out
    // A refresh of the user already online ends here: listeners are not told and the display name
    // is not read again.
    if (same) {
        if (m_state == AccountAccessState::authRequired && incoming)
            bind(userId);
        return;
    }
    bind(userId);
}

void AccountAccess::bind(const QString &userId)
{
    if (userId.isEmpty()) {
        m_userId.reset();
        m_displayName.reset();
        setState(AccountAccessState::authRequired);
        return;
    }
    // The id and name are set before setState(), because listeners of changed() may read them at
    // once.
    m_userId = userId;
    const QString name = m_backend->displayName();
    m_displayName = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    setState(AccountAccessState::online);
}

void AccountAccess::setState(AccountAccessState next)
{
    if (m_disposed)
        return;
    // Open editors save their drafts before the screens change under them.
    forms::RecoveryCheckpoint::flush();
    diagnostics::DiagnosticEventFields fields;
    fields.from = accountAccessStateName(m_state);
    fields.to = accountAccessStateName(next);
    fields.reason = QLatin1StringView("AccountAccess._set");
    m_diagnostics.event(QLatin1StringView("access.transition"), std::move(fields));
    // Assigned after the record is made, which needs the old state, and before the signal, so
    // listeners see the new one.
    m_state = next;
    Q_EMIT changed();
}

QCoro::Task<> AccountAccess::signOut()
{
    // Turns null if the object is destroyed during a wait; after the first co_await, members are
    // reached only through it.
    QPointer<AccountAccess> self(this);
    // Both are held by this call: the account state may be disposed while it runs.
    auto backend = m_backend;
    auto store = m_store;
    m_signingOut = true;
    // Copied because m_userId is reset below, while the session key still needs the id.
    const std::optional<QString> user = m_userId;
    // Notifications of this user's workspaces no longer lead anywhere. The agent may be
    // missing or fail: the sign-out goes on.
    if (user && m_forgetUser) {
        try {
            m_forgetUser(*user);
        } catch (...) {
        }
    }
    // Runs before the first co_await, so a slow or failing store or backend cannot delay the local
    // sign-out.
    m_userId.reset();
    m_displayName.reset();
    setState(AccountAccessState::authRequired);

    QStringList names{keys::legacySession};
    if (user)
        names << keys::session(*user);
    names << keys::activeUser;
    std::exception_ptr deletionFailure;
    for (const QString &name : names) {
        try {
            // Each entry is tried even if an earlier one failed; only the first failure is kept.
            co_await store->remove(name);
        } catch (...) {
            if (!deletionFailure)
                deletionFailure = std::current_exception();
        }
    }
    std::exception_ptr failure;
    try {
        co_await backend->signOut();
    } catch (...) {
        // Held until the end, so that m_signingOut is cleared first even when the backend fails.
        failure = std::current_exception();
    }
    if (self)
        self->m_signingOut = false;
    if (!failure)
        failure = deletionFailure;
    if (failure)
        std::rethrow_exception(failure);
}

void AccountAccess::dispose()
{
    // Makes a second call harmless: the destructor calls dispose() again after an explicit one.
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_backend)
        disconnect(m_backend.get(), nullptr, this, nullptr);
}

} // namespace korvik::account
