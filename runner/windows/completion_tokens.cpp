/*
 * Records each posted completion's address in a mutex-guarded set, so a message's lParam becomes
 * an owning pointer only while add has recorded it and neither withdraw nor take has removed it.
 */
#include "runner/windows/completion_tokens.h"

LPARAM CompletionTokens::add(const runner::TunnelCompletion *completion)
{
    const auto token = reinterpret_cast<std::uintptr_t>(completion);
    std::lock_guard lock(mutex);
    outstanding.insert(token);
    return static_cast<LPARAM>(token);
}

void CompletionTokens::withdraw(LPARAM token)
{
    std::lock_guard lock(mutex);
    outstanding.erase(static_cast<std::uintptr_t>(token));
}

std::unique_ptr<runner::TunnelCompletion> CompletionTokens::take(LPARAM token)
{
    std::lock_guard lock(mutex);
    // A value that was never added, or was already taken, erases nothing, so a repeated message
    // gets null rather than a second owner.
    if (outstanding.erase(static_cast<std::uintptr_t>(token)) == 0) return nullptr;
    return std::unique_ptr<runner::TunnelCompletion>(reinterpret_cast<runner::TunnelCompletion *>(token));
}
