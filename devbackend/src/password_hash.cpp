/*
 * Hashes passwords with scrypt through OpenSSL under a fresh 16-byte salt, and checks passwords
 * against the stored text. verify reads the cost parameters from that text, so hashes made with
 * other settings still verify.
 */
#include "devbackend/src/password_hash.h"

#include "devbackend/src/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <sstream>
#include <stdexcept>
#include <vector>

namespace orvo::devbackend::password_hash {

namespace {

// The cost N=16384, r=8, p=1 uses about 128·N·r = 16 MiB, under the 64 MiB cap passed to scrypt.
constexpr std::uint64_t kN = 1u << 14;
constexpr std::uint64_t kR = 8;
constexpr std::uint64_t kP = 1;
constexpr std::size_t kLength = 32;

// Throws when OpenSSL refuses, for instance when the parameters need more than the 64 MiB cap.
std::string derive(const std::string &password, const std::string &salt, std::uint64_t n, std::uint64_t r,
                   std::uint64_t p)
{
    std::string out(kLength, '\0');
    if (EVP_PBE_scrypt(password.data(), password.size(), reinterpret_cast<const unsigned char *>(salt.data()),
                       salt.size(), n, r, p, 64u * 1024 * 1024, reinterpret_cast<unsigned char *>(out.data()),
                       out.size())
        != 1)
        throw std::runtime_error("scrypt failed");
    return out;
}

} // namespace

std::string hash(const std::string &password)
{
    const std::string salt = crypto::randomBytes(16);
    std::ostringstream out;
    out << "scrypt$" << kN << '$' << kR << '$' << kP << '$' << crypto::base64Encode(salt) << '$'
        << crypto::base64Encode(derive(password, salt, kN, kR, kP));
    return out.str();
}

bool verify(const std::string &password, const std::string &stored)
{
    std::vector<std::string> parts;
    std::stringstream in(stored);
    for (std::string part; std::getline(in, part, '$');)
        parts.push_back(part);
    // A valid shape is scrypt$16384$8$1$<salt>$<hash>, which splits on '$' into six parts.
    if (parts.size() != 6 || parts[0] != "scrypt")
        return false;
    try {
        const std::uint64_t n = std::stoull(parts[1]), r = std::stoull(parts[2]), p = std::stoull(parts[3]);
        const auto salt = crypto::base64Decode(parts[4]);
        const auto expected = crypto::base64Decode(parts[5]);
        // These bounds limit the work a stored string can demand. For example, n=2^20 with r=32
        // needs 4 GiB, so derive throws and the catch turns that into false.
        if (!salt || !expected || n < 2 || n > (1u << 20) || r == 0 || r > 32 || p == 0 || p > 16)
            return false;
        return crypto::constantTimeEquals(derive(password, *salt, n, r, p), *expected);
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace orvo::devbackend::password_hash
