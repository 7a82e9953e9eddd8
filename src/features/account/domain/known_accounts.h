#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace korvik::account {

// The remembered accounts ("known-accounts"): user id -> e-mail address, in stored order.
class KnownAccounts
{
public:
    // Missing text gives no accounts. Throws FormatError for text that is not a JSON object
    // and TypeError for a member that is not a text.
    static KnownAccounts parse(const std::optional<QString> &text);
    QString toText() const;

    const QList<QPair<QString, QString>> &entries() const { return m_entries; }
    bool contains(const QString &userId) const;
    // Replaces the e-mail of a remembered user in place, or appends a new one.
    void set(const QString &userId, const QString &email);
    void remove(const QString &userId);

private:
    QList<QPair<QString, QString>> m_entries;
};

} // namespace korvik::account
