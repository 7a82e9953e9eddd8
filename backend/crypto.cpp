/*
 * Wraps OpenSSL's random, digest and MAC calls and adds the text encodings for their results.
 * Those results are raw bytes in a std::string and may contain zero bytes, so they need
 * base64UrlEncode or toHex before they serve as text. The random and hash wrappers throw when the
 * library fails, whereas the decoders return false on bad input. Nothing is kept between calls.
 */
#include "backend/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace korvik::backend::crypto {

namespace {

// The position of a character is its six-bit value, and base64UrlValue() must stay the exact
// inverse.
constexpr std::string_view kBase64Url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int base64UrlValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const unsigned char *bytesOf(std::string_view s)
{
    return reinterpret_cast<const unsigned char *>(s.data());
}

} // namespace

std::string randomBytes(std::size_t count)
{
    std::string out(count, '\0');
    // OpenSSL takes the length as an int, so count has to fit in one. A count of 0 gives an empty
    // string without a call.
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), int(count)) != 1)
        throw std::runtime_error("the secure random source failed");
    return out;
}

std::string sha256(std::string_view data)
{
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return std::string(reinterpret_cast<const char *>(digest.data()), length);
}

std::string hmacSha256(std::string_view key, std::string_view data)
{
    std::array<unsigned char, 32> mac{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()), bytesOf(data), data.size(), mac.data(), &length))
        throw std::runtime_error("HMAC-SHA256 failed");
    return std::string(reinterpret_cast<const char *>(mac.data()), length);
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    // Only contents of equal length are compared in constant time; unequal lengths return at once.
    // That test also keeps CRYPTO_memcmp within the shorter input.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string base64UrlEncode(std::string_view bytes)
{
    std::string out;
    // Rounds 4n/3 up: 1, 2 and 3 bytes give 2, 3 and 4 characters, as no padding is written.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter where char is signed: 0xFF would otherwise widen to all ones and spill
        // over the neighbouring bytes.
        const unsigned v = (unsigned(static_cast<unsigned char>(bytes[i])) << 16) |
                           (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                           unsigned(static_cast<unsigned char>(bytes[i + 2]));
        out += kBase64Url[(v >> 18) & 63];
        out += kBase64Url[(v >> 12) & 63];
        out += kBase64Url[(v >> 6) & 63];
        out += kBase64Url[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        // One byte left over gives two characters, the second ending in four zero bits: 0xFF
        // becomes the values 63 and 48, written _w.
        const unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        out += kBase64Url[(v >> 18) & 63];
        out += kBase64Url[(v >> 12) & 63];
    } else if (rest == 2) {
        const unsigned v = (unsigned(static_cast<unsigned char>(bytes[i])) << 16) |
                           (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8);
        out += kBase64Url[(v >> 18) & 63];
        out += kBase64Url[(v >> 12) & 63];
        out += kBase64Url[(v >> 6) & 63];
    }
    return out;
}

bool base64UrlDecode(std::string_view text, std::string &bytes)
{
    // One character beyond a group of four carries six bits, too few for a byte. The text must not
    // be a view of bytes, which is cleared next.
    if (text.size() % 4 == 1)
        return false;
    bytes.clear();
    bytes.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int v = base64UrlValue(c);
        // By now bytes may hold the decoded beginning, so a caller must not use it after false.
        if (v < 0)
            return false;
        // Old bits may run off the top of buffer, since only its lowest 12 at most still count.
        buffer = (buffer << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // For _w the buffer is 63 * 64 + 48 = 4080: the upper eight of its 12 bits give 0xFF
            // and the four left are zero. The text _x leaves 0001 and is refused.
            bytes += char((buffer >> bits) & 0xFF);
        }
    }
    // The bits left over must be zero, so that every text has one decoding only.
    return (buffer & ((1u << bits) - 1)) == 0;
}

std::string toHex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // As an unsigned value, b >> 4 stays within 0 to 15 and so within the digits.
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

bool fromHex(std::string_view text, std::string &bytes)
{
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexValue(text[i]);
        const int lo = hexValue(text[i + 1]);
        // Tested before the digits are joined, because -1 would turn into wrong bits. Both cases
        // are accepted: 1f and 1F give 31.
        if (hi < 0 || lo < 0)
            return false;
        bytes += char((hi << 4) | lo);
    }
    return true;
}

} // namespace korvik::backend::crypto
