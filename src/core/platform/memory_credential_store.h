#pragma once

#include "core/platform/credential_store.h"

#include <QMap>

namespace korvik::platform {

// Secrets in memory, for tests. setUnavailable(true) makes every following call fail as an
// unavailable keyring would.
class MemoryCredentialStore final : public CredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    void setUnavailable(bool unavailable) { m_unavailable = unavailable; }
    const QMap<QString, QString> &entries() const noexcept { return m_entries; }

private:
    void throwIfUnavailable() const;

    QMap<QString, QString> m_entries;
    bool m_unavailable = false;
};

} // namespace korvik::platform
