#include "backend/password_hasher.h"

#include "backend/crypto.h"

#include <argon2.h>

#include <stdexcept>

namespace korvik::backend {

namespace {

constexpr std::uint32_t kTimeCost = 2;
constexpr std::uint32_t kMemoryKiB = 19 * 1024;
constexpr std::uint32_t kParallelism = 1;
constexpr std::size_t kSaltLength = 16;
constexpr std::size_t kHashLength = 32;

} // namespace

std::string PasswordHasher::hash(std::string_view password)
{
    const std::string salt = crypto::randomBytes(kSaltLength);
    std::string encoded(argon2_encodedlen(kTimeCost, kMemoryKiB, kParallelism, kSaltLength, kHashLength, Argon2_id),
                        '\0');
    const int rc = argon2id_hash_encoded(kTimeCost, kMemoryKiB, kParallelism, password.data(), password.size(),
                                         salt.data(), salt.size(), kHashLength, encoded.data(), encoded.size());
    if (rc != ARGON2_OK)
        throw std::runtime_error(std::string("argon2id failed: ") + argon2_error_message(rc));
    encoded.resize(encoded.find('\0'));
    return encoded;
}

bool PasswordHasher::verify(std::string_view encoded, std::string_view password)
{
    const std::string terminated(encoded);
    return argon2id_verify(terminated.c_str(), password.data(), password.size()) == ARGON2_OK;
}

void PasswordHasher::verifyAgainstNothing(std::string_view password)
{
    static const std::string decoy = hash("decoy password without an account 1");
    verify(decoy, password);
}

} // namespace korvik::backend
