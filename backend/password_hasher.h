#pragma once

#include <string>
#include <string_view>

namespace korvik::backend {

// argon2id with the memory and time costs recommended for interactive sign-in (19 MiB, two
// passes), a fresh 16-byte salt per password, stored in argon2's standard encoded form so
// the costs can be raised later without breaking stored hashes.
class PasswordHasher
{
public:
    static std::string hash(std::string_view password);
    static bool verify(std::string_view encoded, std::string_view password);
    // Costs as much as a real check; run for unknown e-mail addresses so that the answer time
    // does not tell which addresses have an account.
    static void verifyAgainstNothing(std::string_view password);
};

} // namespace korvik::backend
