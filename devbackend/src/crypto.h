#pragma once
// Small OpenSSL helpers: randomness, digests, base64 and the X25519 key pairs of issued peers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvo::devbackend::crypto {

std::string randomBytes(std::size_t count);
// A random, URL-safe token of `bytes` bytes of entropy.
std::string randomToken(std::size_t bytes = 32);
std::string randomUuid();
// Six decimal digits, uniform.
std::string randomDigits(int count);

std::string sha256(std::string_view data);
std::string sha256Hex(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);
bool constantTimeEquals(std::string_view a, std::string_view b);

std::string base64Encode(std::string_view data);
std::string base64UrlEncode(std::string_view data);
std::optional<std::string> base64UrlDecode(std::string_view text);
std::optional<std::string> base64Decode(std::string_view text);

struct KeyPair
{
    std::string privateKeyBase64;
    std::string publicKeyBase64;
};
KeyPair x25519KeyPair();

} // namespace orvo::devbackend::crypto
