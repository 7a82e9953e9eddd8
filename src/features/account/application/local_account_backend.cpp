/*
 * Keeps a single fixed account in memory: signing in and out only sets or clears the user id and
 * announces the change.
 */
#include "features/account/application/local_account_backend.h"

namespace korvik::account {

QString LocalAccountBackend::localUserId()
{
    return QStringLiteral("00000000-0000-4000-8000-000000000001");
}

QString LocalAccountBackend::localDisplayName()
{
    return QStringLiteral("Lokalni nalog");
}

QString LocalAccountBackend::localEmail()
{
    return QStringLiteral("lokalni@nalog.local");
}

QString LocalAccountBackend::displayName() const
{
    return m_userId.isEmpty() ? QString() : localDisplayName();
}

QCoro::Task<> LocalAccountBackend::signOut()
{
    // A repeated sign-out emits nothing.
    if (!m_userId.isEmpty()) {
        m_userId.clear();
        Q_EMIT userChanged(QString());
    }
    co_return;
}

void LocalAccountBackend::signInLocalAccount()
{
    // Set before the signal, so a slot that asks for currentUserId() sees the new user.
    m_userId = localUserId();
    Q_EMIT userChanged(m_userId);
}

} // namespace korvik::account
