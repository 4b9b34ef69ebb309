#pragma once
// Slow salted password hashes (scrypt), stored as "scrypt$N$r$p$salt$hash".

#include <string>

namespace orvo::devbackend::password_hash {

std::string hash(const std::string &password);
bool verify(const std::string &password, const std::string &stored);

} // namespace orvo::devbackend::password_hash
