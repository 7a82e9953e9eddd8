#pragma once

#include <string>
#include <string_view>

// Small wrappers over OpenSSL's primitives; byte strings travel as std::string.
namespace korvik::backend::crypto {

// Bytes from the operating system's secure random source; throws when it cannot deliver.
std::string randomBytes(std::size_t count);

std::string sha256(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);

// Comparison whose time does not depend on where the inputs differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

std::string base64UrlEncode(std::string_view bytes);
// Unpadded base64url as JSON web tokens use it; false on any other character or length.
bool base64UrlDecode(std::string_view text, std::string &bytes);

std::string toHex(std::string_view bytes);
bool fromHex(std::string_view text, std::string &bytes);

} // namespace korvik::backend::crypto
