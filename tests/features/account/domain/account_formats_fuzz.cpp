// The fuzz entry of the texts the account feature reads from outside: answers of the
// authentication service (sessions, error bodies) and the credential store's entries
// (session texts, PIN records, remembered accounts), which another program may have written.
// Built into account_formats_fuzz_test, which drives it with mutated seeds; a libFuzzer
// build links the same function.

#include "core/errors/errors.h"
#include "features/account/domain/auth_error_body.h"
#include "features/account/domain/auth_session.h"
#include "features/account/domain/known_accounts.h"
#include "features/account/domain/pin_record.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace korvik::account;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    // Readers either give a value or fail with our own error; what they write reads back.
    AuthErrorBody::parse(bytes);
    const std::optional<QString> user = sessionUserOf(text);
    sessionEmailOf(text);
    try {
        const AuthSession session = AuthSession::parse(text, 1700000000);
        if (sessionUserOf(session.toText()) != std::optional<QString>(session.user().id) || !user)
            std::abort();
        // The stored text holds only what the session reads, and reads back as itself.
        const AuthSession again = AuthSession::parse(session.toText(), 0);
        if (again.expiresAt() != session.expiresAt() || again.toText() != session.toText())
            std::abort();
    } catch (const korvik::Error &) {
    }
    try {
        const PinRecord record = PinRecord::parse(text);
        const PinRecord again = PinRecord::parse(record.toText());
        if (again.toText() != record.toText())
            std::abort();
        record.lockEnd();
    } catch (const korvik::Error &) {
    }
    try {
        const KnownAccounts known = KnownAccounts::parse(text);
        if (KnownAccounts::parse(known.toText()).toText() != known.toText())
            std::abort();
    } catch (const korvik::Error &) {
    }
    return 0;
}
