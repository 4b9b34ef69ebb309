/*
 * Wraps OpenSSL for the randomness, hashing, MAC, comparison and key generation the backend needs,
 * plus a Base64 codec of its own. The random helpers build on randomBytes, sha256Hex builds on
 * sha256, and base64UrlEncode builds on base64Encode. Both decoders share one routine that differs
 * only in two alphabet characters and in padding. An OpenSSL failure throws std::runtime_error
 * instead of returning partial output.
 */
#include "devbackend/src/crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace orvo::devbackend::crypto {

std::string randomBytes(std::size_t count)
{
    std::string out(count, '\0');
    // A count of zero returns empty text without calling RAND_bytes.
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), int(count)) != 1)
        throw std::runtime_error("RAND_bytes failed");
    return out;
}

std::string randomToken(std::size_t bytes)
{
    // The result is URL-safe and unpadded: 32 bytes give 43 characters (40 for ten full groups
    // plus 3 for the last two bytes).
    return base64UrlEncode(randomBytes(bytes));
}

std::string randomUuid()
{
    std::string b = randomBytes(16);
    // Sets the version nibble to 4 and the top variant bits to 10, as a version 4 UUID requires;
    // the other bits stay random.
    b[6] = char((b[6] & 0x0f) | 0x40);
    b[8] = char((b[8] & 0x3f) | 0x80);
    static const char *hex = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 layout of 32 hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += hex[(static_cast<unsigned char>(b[i]) >> 4) & 0xf];
        out += hex[static_cast<unsigned char>(b[i]) & 0xf];
    }
    return out;
}

std::string randomDigits(int count)
{
    std::string out;
    // Each digit draws one byte. 256 is not a multiple of 10, so bytes 250..255 are thrown away
    // and each digit keeps exactly 25 source bytes (7, 17, ..., 247 all give 7).
    while (int(out.size()) < count) {
        const auto byte = static_cast<unsigned char>(randomBytes(1)[0]);
        if (byte < 250) // rejection keeps the digits uniform
            out += char('0' + byte % 10);
    }
    return out;
}

std::string sha256(std::string_view data)
{
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    // Returns the raw 32-byte digest, not hex; sha256Hex below turns it into 64 lowercase hex
    // characters.
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return std::string(reinterpret_cast<const char *>(digest.data()), length);
}

std::string sha256Hex(std::string_view data)
{
    static const char *hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : sha256(data)) {
        out += hex[c >> 4];
        out += hex[c & 0xf];
    }
    return out;
}

std::string hmacSha256(std::string_view key, std::string_view data)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int length = 0;
    // HMAC returns null on failure; mac has room for any digest, though SHA-256 fills only 32
    // bytes.
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char *>(data.data()),
              data.size(), mac.data(), &length))
        throw std::runtime_error("HMAC failed");
    return std::string(reinterpret_cast<const char *>(mac.data()), length);
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    // The lengths are compared openly; only the contents of equal-length inputs are compared in
    // constant time.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(std::string_view data)
{
    std::string out;
    std::size_t i = 0;
    // Each full three-byte group becomes four characters. A tail of one or two bytes is padded:
    // "ab" gives three characters and one '='.
    for (; i + 2 < data.size(); i += 3) {
        const unsigned v = (unsigned char)data[i] << 16 | (unsigned char)data[i + 1] << 8 | (unsigned char)data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == data.size()) {
        const unsigned v = (unsigned char)data[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        const unsigned v = (unsigned char)data[i] << 16 | (unsigned char)data[i + 1] << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string base64UrlEncode(std::string_view data)
{
    std::string out = base64Encode(data);
    // Strips the padding and swaps the two symbols for the URL alphabet, so the output fits in JWT
    // parts and query strings.
    while (!out.empty() && out.back() == '=')
        out.pop_back();
    for (char &c : out) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return out;
}

static std::optional<std::string> decodeWith(std::string_view text, bool url)
{
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    std::size_t padding = 0;
    // '=' is accepted only in the standard alphabet and only at the end; any data character after
    // it fails.
    for (char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == (url ? '-' : '+'))
            value = 62;
        else if (c == (url ? '_' : '/'))
            value = 63;
        else if (c == '=' && !url) {
            ++padding;
            continue;
        } else
            return std::nullopt;
        if (padding > 0)
            return std::nullopt;
        // Bits shifted past the top of the unsigned buffer are never needed, because only the
        // lowest bits+8 bits are read.
        buffer = (buffer << 6) | unsigned(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((buffer >> bits) & 0xff);
        }
    }
    // Six or more leftover bits mean a trailing character that completes no byte, so any
    // five-character input (30 bits) fails; more than two '=' also fail.
    if (bits >= 6 || padding > 2)
        return std::nullopt;
    return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text)
{
    return decodeWith(text, true);
}

std::optional<std::string> base64Decode(std::string_view text)
{
    return decodeWith(text, false);
}

KeyPair x25519KeyPair()
{
    // The context and the key are freed by their unique_ptr deleters on every path, including the
    // throws.
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr),
                                                                     EVP_PKEY_CTX_free);
    EVP_PKEY *raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        throw std::runtime_error("X25519 key generation failed");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(raw, EVP_PKEY_free);
    std::array<unsigned char, 32> privateKey{}, publicKey{};
    std::size_t privateLength = privateKey.size(), publicLength = publicKey.size();
    if (EVP_PKEY_get_raw_private_key(key.get(), privateKey.data(), &privateLength) != 1
        || EVP_PKEY_get_raw_public_key(key.get(), publicKey.data(), &publicLength) != 1)
        throw std::runtime_error("X25519 key export failed");
    // Standard padded Base64 of the raw 32-byte keys, not the URL form used for tokens.
    KeyPair pair{base64Encode({reinterpret_cast<const char *>(privateKey.data()), privateLength}),
                 base64Encode({reinterpret_cast<const char *>(publicKey.data()), publicLength})};
    // Wipes the stack copy of the raw private key; only the encoded text in pair leaves the
    // function.
    OPENSSL_cleanse(privateKey.data(), privateKey.size());
    return pair;
}

} // namespace orvo::devbackend::crypto
