/*
 * Holds the remembered accounts as a list of id and e-mail pairs between reading the stored JSON
 * and writing it back. A caller parses the text, changes the list and stores what toText returns,
 * since nothing here touches the store.
 */
#include "features/account/domain/known_accounts.h"

#include "core/errors/errors.h"
#include "core/json/json.h"

namespace korvik::account {

KnownAccounts KnownAccounts::parse(const std::optional<QString> &text)
{
    KnownAccounts accounts;
    if (!text)
        return accounts;
    const Json value = json::parse(*text);
    if (!value.is_object())
        throw FormatError(TechnicalText(QStringLiteral("known accounts are not an object")));
    for (const auto &[user, email] : value.items()) {
        const std::optional<QString> address = json::toQString(email);
        // One bad member refuses the whole text; skipping it would lose that account as soon as
        // the list is written back.
        if (!address)
            throw TypeError(TechnicalText(QStringLiteral("known account without an e-mail text")));
        accounts.m_entries.append({json::fromUtf8(user), *address});
    }
    return accounts;
}

QString KnownAccounts::toText() const
{
    Json value = Json::object();
    for (const auto &[user, email] : m_entries)
        value[json::toUtf8(user)] = json::string(email);
    return QString::fromUtf8(json::toCompact(value));
}

bool KnownAccounts::contains(const QString &userId) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == userId)
            return true;
    }
    return false;
}

void KnownAccounts::set(const QString &userId, const QString &email)
{
    for (auto &entry : m_entries) {
        // Returning at the match keeps the entry's place and stops a second entry for the same id
        // from being appended.
        if (entry.first == userId) {
            entry.second = email;
            return;
        }
    }
    m_entries.append({userId, email});
}

void KnownAccounts::remove(const QString &userId)
{
    m_entries.removeIf([&userId](const QPair<QString, QString> &entry) { return entry.first == userId; });
}

} // namespace korvik::account
