/*
 * Hashes and checks passwords with Argon2id, holding one of a limited number of slots during each
 * computation. The text from hash() carries the salt and the cost settings, so verify() needs only
 * that text and the password, and hashes made with other costs still verify.
 */
#include "backend/password_hasher.h"

#include "backend/crypto.h"

#include <argon2.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace korvik::backend {

namespace {

constexpr std::uint32_t kTimeCost = 2;
constexpr std::uint32_t kMemoryKiB = 19 * 1024;
constexpr std::uint32_t kParallelism = 1;
constexpr std::size_t kSaltLength = 16;
constexpr std::size_t kHashLength = 32;

// Each hash holds 19 MiB and one processor for its whole time: more at once than there are
// processors only adds memory (the request threads are many), so the others wait their turn.
class HashSlots
{
public:
    // hardware_concurrency() may return 0 when the number is unknown, hence the minimum of 2. With
    // 8 processors, 8 hashes of 19 MiB take 152 MiB at most.
    HashSlots() : m_free(std::max(2u, std::thread::hardware_concurrency())) {}

    void take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_free > 0; });
        --m_free;
    }
    void give()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_free;
        }
        m_changed.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_free;
};

// Ties a slot to a scope, so that it is given back when hash() throws as well. Slots must not be
// nested: threads that each hold one and wait for another could block for ever.
struct HashSlot
{
    HashSlot() { slots().take(); }
    ~HashSlot() { slots().give(); }
    HashSlot(const HashSlot &) = delete;
    HashSlot &operator=(const HashSlot &) = delete;

    static HashSlots &slots()
    {
        static HashSlots all;
        return all;
    }
};

} // namespace

std::string PasswordHasher::hash(std::string_view password)
{
    const HashSlot slot;
    const std::string salt = crypto::randomBytes(kSaltLength);
    std::string encoded(argon2_encodedlen(kTimeCost, kMemoryKiB, kParallelism, kSaltLength, kHashLength, Argon2_id),
                        '\0');
    const int rc = argon2id_hash_encoded(kTimeCost, kMemoryKiB, kParallelism, password.data(), password.size(),
                                         salt.data(), salt.size(), kHashLength, encoded.data(), encoded.size());
    if (rc != ARGON2_OK)
        throw std::runtime_error(std::string("argon2id failed: ") + argon2_error_message(rc));
    // argon2_encodedlen counts the terminating zero, which is cut off here.
    encoded.resize(encoded.find('\0'));
    return encoded;
}

bool PasswordHasher::verify(std::string_view encoded, std::string_view password)
{
    // argon2id_verify reads a C string, and a string_view need not end in a zero.
    const std::string terminated(encoded);
    const HashSlot slot;
    // A malformed encoded text gives false, just as a wrong password does.
    return argon2id_verify(terminated.c_str(), password.data(), password.size()) == ARGON2_OK;
}

void PasswordHasher::verifyAgainstNothing(std::string_view password)
{
    // Made once, on first use, with the constants of real hashes, so that the check below costs as
    // much as a real one. hash() has given back its slot before verify() takes one.
    static const std::string decoy = hash("decoy password without an account 1");
    verify(decoy, password);
}

} // namespace korvik::backend
