#pragma once
// Strict UTF-8 <-> UTF-16 at the Windows calls: an invalid sequence gives an empty text.

#include <string>

namespace tunnel_control::win32 {

std::wstring Widen(const std::string &utf8);
std::string Narrow(const std::wstring &utf16);
std::string Narrow(const wchar_t *utf16);

} // namespace tunnel_control::win32
