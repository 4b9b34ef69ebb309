#include "runner/tunnel_control/win32/wide_text.h"

#include <windows.h>

#include <climits>
#include <cwchar>

namespace tunnel_control::win32 {

std::wstring Widen(const std::string &utf8)
{
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length) != length) return {};
    return wide;
}

std::string Narrow(const std::wstring &utf16)
{
    if (utf16.empty() || utf16.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf16.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string narrow(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, narrow.data(), length, nullptr,
                            nullptr) != length)
        return {};
    return narrow;
}

std::string Narrow(const wchar_t *utf16)
{
    return utf16 ? Narrow(std::wstring(utf16)) : std::string();
}

} // namespace tunnel_control::win32
