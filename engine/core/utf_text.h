#pragma once
// The one UTF-8 <-> UTF-16 conversion of the program, strict both ways: an invalid sequence (a lone
// surrogate, an overlong or truncated UTF-8 sequence, a code point above U+10FFFF) gives an empty text.

#include <string>
#include <string_view>

namespace orvo::engine {

std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);
bool isValidUtf8(std::string_view text);

#ifdef _WIN32
// The same at the Windows calls, whose wide text is UTF-16.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
#endif

} // namespace orvo::engine
