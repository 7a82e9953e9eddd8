/*
 * Gives the error its kind name and the interface its out-of-line virtual destructor.
 */
#include "core/platform/credential_store.h"

namespace korvik::platform {

QString CredentialStoreError::kind() const
{
    return QStringLiteral("CredentialStoreError");
}

CredentialStore::~CredentialStore() = default;

} // namespace korvik::platform
