/*
 * Forwards UTF-8 and UTF-16 conversion to the engine's text helpers; the pointer overload treats
 * null as empty text.
 */
#include "runner/tunnel_control/win32/wide_text.h"

#include "engine/core/utf_text.h"

namespace tunnel_control::win32 {

std::wstring Widen(const std::string &utf8)
{
    return orvo::engine::widen(utf8);
}

std::string Narrow(const std::wstring &utf16)
{
    return orvo::engine::narrow(utf16);
}

std::string Narrow(const wchar_t *utf16)
{
    return utf16 ? Narrow(std::wstring(utf16)) : std::string();
}

} // namespace tunnel_control::win32
