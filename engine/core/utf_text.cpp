/*
 * Validates and converts text between UTF-8 and UTF-16, and on Windows between UTF-8 and wide
 * strings. Every path runs through one strict decoder, and the first invalid sequence makes the
 * whole result empty rather than partial. The UTF-16 to UTF-8 direction checks surrogate pairing
 * itself.
 */
#include "engine/core/utf_text.h"

namespace orvo::engine {

namespace {

bool isContinuation(unsigned char c)
{
    // A continuation byte has the form 10xxxxxx; it carries six payload bits.
    return (c & 0xC0) == 0x80;
}

// Decodes one code point at `i`, advancing it; false for any invalid sequence.
bool decodeUtf8(std::string_view text, std::size_t &i, char32_t &out)
{
    const auto c0 = static_cast<unsigned char>(text[i]);
    if (c0 < 0x80) {
        out = c0;
        ++i;
        return true;
    }
    // The lead byte's high bits give the sequence length and its own payload bits. For example, C3
    // A9 has length 2 and out 0x03, then (0x03 << 6) | 0x29 gives U+00E9.
    std::size_t length;
    char32_t min;
    if ((c0 & 0xE0) == 0xC0) {
        length = 2;
        out = c0 & 0x1F;
        min = 0x80;
    } else if ((c0 & 0xF0) == 0xE0) {
        length = 3;
        out = c0 & 0x0F;
        min = 0x800;
    } else if ((c0 & 0xF8) == 0xF0) {
        length = 4;
        out = c0 & 0x07;
        min = 0x10000;
    } else
        return false;
    // A sequence cut off by the end of the text is invalid.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if (!isContinuation(c)) return false;
        out = (out << 6) | (c & 0x3F);
    }
    // The minimum per length rejects overlong forms: for C0 80 the result is 0, below 0x80.
    // Surrogate code points are never valid in UTF-8.
    if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF)) return false;
    i += length;
    return true;
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    char32_t cp;
    for (std::size_t i = 0; i < text.size();)
        if (!decodeUtf8(text, i, cp)) return false;
    return true;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 has bytes, because a four-byte sequence gives only
    // two units.
    out.reserve(text.size());
    char32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        // The partly built output is discarded, so invalid input gives an empty string.
        if (!decodeUtf8(text, i, cp)) return {};
        if (cp >= 0x10000) {
            // Supplementary code points become a surrogate pair. For example, U+1F600 minus
            // 0x10000 is 0xF600, which gives D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate must be followed by a low one; the pair is consumed together.
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return {};
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            // A low surrogate with no high surrogate before it is invalid.
            return {};
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

#ifdef _WIN32
// This lets the wide strings be reinterpreted as UTF-16 in place.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring widen(std::string_view utf8)
{
    const std::u16string wide = utf8ToUtf16(utf8);
    return std::wstring(reinterpret_cast<const wchar_t *>(wide.data()), wide.size());
}

std::string narrow(std::wstring_view utf16)
{
    return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t *>(utf16.data()), utf16.size()));
}
#endif

} // namespace orvo::engine
