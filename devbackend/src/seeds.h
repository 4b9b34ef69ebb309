#pragma once
// First-start data of a fresh data folder: the accounts of accounts.json.

namespace orvo::devbackend {

struct Context;
class AuthService;
class DarkWebMonitor;

void applySeeds(Context &ctx, AuthService &auth, DarkWebMonitor &dwm);

} // namespace orvo::devbackend
