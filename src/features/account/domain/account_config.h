#pragma once

#include <QString>

namespace korvik::account {

// The build's hosted-backend configuration: one constant per build. Everything the account
// feature keeps on this machine is filed under keyNamespace(), so that another backend or
// environment starts from an empty key space.
class AccountConfig
{
public:
    AccountConfig(QString environment, QString projectUrl, QString publishableKey);

    const QString &environment() const { return m_environment; }
    const QString &projectUrl() const { return m_projectUrl; }
    const QString &publishableKey() const { return m_publishableKey; }

    // Throws StateError with the Serbian reason when the configuration cannot be used:
    // an unknown environment, a project URL that is not a plain HTTPS base, or a key that
    // is not a publishable or anonymous key (a service key must never ship).
    void validate() const;

    // "trevapp.account." + environment + "." + the first 16 hex digits of SHA-256(projectUrl).
    // (`namespace` is a C++ keyword, hence the name.)
    QString keyNamespace() const;

    bool operator==(const AccountConfig &other) const = default;

private:
    QString m_environment;
    QString m_projectUrl;
    QString m_publishableKey;
};

// The lower-case hex SHA-256 of the project URL (64 digits): the backend a workspace is bound to.
QString workspaceAuthority(const AccountConfig &config);

} // namespace korvik::account
