/*
 * Turns an ECMAScript pattern into a PCRE2 pattern by walking it one code unit at a time, then
 * compiles that once and answers searches with offsets. The constructor runs translate before
 * compiling, so an unsupported construct throws before PCRE2 sees anything. translate keeps one
 * piece of state, whether the cursor is inside a class, because several escapes expand differently
 * there. match is the only caller of pcre2_match; matchAll repeats it from moving offsets.
 */
#include "app/threat/ecma_regex.h"

// Must come before pcre2.h so the unsuffixed PCRE2 names select the 16-bit library, matching
// QString's UTF-16 units.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

using namespace Qt::StringLiterals;

namespace orvo::threat {
namespace {

// ECMAScript's WhiteSpace and LineTerminator code points, as the body of a PCRE2 class.
constexpr char16_t kSpaceClass[] =
    u"\\t\\n\\x{b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}";
// What "." does not match.
constexpr char16_t kLineTerminators[] = u"\\n\\r\\x{2028}\\x{2029}";

// Lower-case hex without padding, e.g. 0x2028 gives "\x{2028}" and 0 gives "\x{0}"; PCRE2 reads
// such an escape as a literal unit whatever it would otherwise mean.
QString hexEscape(char16_t unit)
{
    return QStringLiteral("\\x{") + QString::number(unit, 16) + QLatin1Char('}');
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

[[noreturn]] void unsupported(QStringView pattern, qsizetype at, const char *what)
{
    throw std::invalid_argument(std::string("pattern \"") + pattern.toString().toStdString() + "\" at "
                                + std::to_string(at) + ": " + what);
}

// \xHH and \uHHHH: the code unit, or none when the digits are not there (then ECMAScript reads the
// letter itself, which this translation does not support).
std::optional<char16_t> hexUnit(QStringView pattern, qsizetype digitsAt, int digits)
{
    // A pattern ending in "\x4" has too few units left, so no value comes back.
    if (digitsAt + digits > pattern.size()) return std::nullopt;
    char16_t value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = hexDigit(pattern[digitsAt + i]);
        if (digit < 0) return std::nullopt;
        value = char16_t(value * 16 + digit);
    }
    return value;
}

} // namespace

struct EcmaRegex::Compiled
{
    pcre2_code *code = nullptr;
    ~Compiled() { pcre2_code_free(code); }
};

QString EcmaRegex::translate(QStringView pattern, bool caseInsensitive)
{
    QString out;
    bool inClass = false;
    const qsizetype n = pattern.size();
    // ASCII goes out unchanged, so outside a class "(", "|", "*" and "?" keep their syntax
    // meaning; anything else becomes a hex escape.
    auto literal = [&](qsizetype at) {
        const char16_t c = pattern[at].unicode();
        if (c < 0x80) {
            out += QChar(c);
            return;
        }
        // ECMAScript folds non-ASCII letters by its own table, which PCRE2 without UTF does not have.
        if (caseInsensitive && QChar(c).toUpper() != QChar(c).toLower())
            unsupported(pattern, at, "a non-ASCII letter in a case-insensitive pattern");
        out += hexEscape(c);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern[i];
        if (c == u'\\') {
            if (i + 1 >= n) unsupported(pattern, i, "a trailing backslash");
            const QChar e = pattern[++i];
            switch (e.unicode()) {
            // Inside a class only the range is added, because the brackets are already open:
            // "[\d_]" becomes "[0-9_]".
            case u'd': out += inClass ? u"0-9"_s : u"[0-9]"_s; break;
            case u'w': out += inClass ? u"A-Za-z0-9_"_s : u"[A-Za-z0-9_]"_s; break;
            case u'D': out += inClass ? u"\\D"_s : u"[^0-9]"_s; break;
            case u'W': out += inClass ? u"\\W"_s : u"[^A-Za-z0-9_]"_s; break;
            case u's':
                out += inClass ? QString::fromUtf16(kSpaceClass)
                               : u"["_s + QString::fromUtf16(kSpaceClass) + u"]"_s;
                break;
            case u'S':
                if (inClass) unsupported(pattern, i, "\\S inside a class");
                out += u"[^"_s + QString::fromUtf16(kSpaceClass) + u"]"_s;
                break;
            case u'b':
            case u'B':
            case u't':
            case u'n':
            case u'r':
            case u'f':
                // These escapes mean the same in PCRE2, so they pass through.
                out += QLatin1Char('\\') + e;
                break;
            // PCRE2's "\v" is a class of vertical white space, while ECMAScript's is only U+000B.
            case u'v': out += hexEscape(0x0b); break;
            case u'0':
                // "\0" followed by a digit would be an octal escape, so it is refused rather than
                // read as NUL.
                if (i + 1 < n && pattern[i + 1].isDigit()) unsupported(pattern, i, "an octal escape");
                out += hexEscape(0);
                break;
            case u'x':
            case u'u': {
                const int digits = e == u'x' ? 2 : 4;
                const auto unit = hexUnit(pattern, i + 1, digits);
                if (!unit) unsupported(pattern, i, "an incomplete hexadecimal escape");
                out += hexEscape(*unit);
                // Skips the digits; the loop's own increment then moves past the last one, so
                // "\x41b" resumes at "b".
                i += digits;
                break;
            }
            default:
                // Backreferences such as "\1", property escapes and other lettered escapes are
                // refused rather than given PCRE2's meaning.
                if (e.isLetterOrNumber() || e.unicode() >= 0x80)
                    unsupported(pattern, i, "an escape this translation does not know");
                // A syntax character or other punctuation taken literally.
                out += hexEscape(e.unicode());
            }
            continue;
        }
        if (inClass) {
            // A "-" or "^" that is not first reaches literal() and keeps its class meaning in
            // PCRE2.
            if (c == u']') {
                inClass = false;
                out += c;
            } else if (c == u'[') {
                out += u"\\["_s; // PCRE2 would read "[:" as a POSIX class
            } else {
                literal(i);
            }
            continue;
        }
        switch (c.unicode()) {
        case u'.':
            // PCRE2's default "." excludes only "\n", so the four ECMAScript terminators are
            // listed.
            out += u"[^"_s + QString::fromUtf16(kLineTerminators) + u"]"_s;
            break;
        case u'[': {
            // For "[^]", body points at "]", so it becomes the full range and i lands on "]". For
            // "[^a]", "[^" is written and i is set to body - 1, so the next turn reads "a".
            const bool negated = i + 1 < n && pattern[i + 1] == u'^';
            const qsizetype body = i + (negated ? 2 : 1);
            // ECMAScript's "[]" matches nothing and "[^]" anything; PCRE2 would take the "]" literally.
            if (body < n && pattern[body] == u']') {
                out += negated ? u"[\\x{0}-\\x{ffff}]"_s : u"(?!)"_s;
                i = body;
                break;
            }
            out += negated ? u"[^"_s : u"["_s;
            inClass = true;
            i = body - 1;
            break;
        }
        default:
            literal(i);
        }
    }
    // The offset reported is the pattern's end, where the "]" was expected.
    if (inClass) unsupported(pattern, n, "an unterminated class");
    return out;
}

EcmaRegex::EcmaRegex(QStringView pattern, bool caseInsensitive)
    : _translated(translate(pattern, caseInsensitive))
    , _compiled(std::make_unique<Compiled>())
{
    // No UTF and no Unicode properties: a code unit is a character, and only ASCII letters have case.
    std::uint32_t options = PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | PCRE2_NEVER_BACKSLASH_C;
    if (caseInsensitive) options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The length is given in UTF-16 units, so the pattern need not be NUL-terminated.
    _compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(_translated.utf16()), PCRE2_SIZE(_translated.size()),
                                    options, &error, &offset, nullptr);
    if (!_compiled->code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, 256);
        throw std::invalid_argument("pattern \"" + pattern.toString().toStdString() + "\": "
                                    + QString::fromUtf16(reinterpret_cast<const char16_t *>(message)).toStdString());
    }
    pcre2_jit_compile(_compiled->code, PCRE2_JIT_COMPLETE); // without JIT the interpreter answers the same
}

// Defined here, where Compiled is a complete type, so the unique_ptr can destroy it and free the
// code.
EcmaRegex::~EcmaRegex() = default;

std::optional<EcmaRegex::Match> EcmaRegex::match(QStringView text, qsizetype from) const
{
    if (from > text.size()) return std::nullopt;
    // Match data is made per call and the compiled code is only read, so calls on several threads
    // do not share writable state.
    const std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data *)> data(
        pcre2_match_data_create_from_pattern(_compiled->code, nullptr), pcre2_match_data_free);
    if (!data) throw std::bad_alloc();
    // An empty view may have no data pointer; PCRE2 wants one.
    static const char16_t empty = 0;
    const auto *subject = text.isEmpty() ? &empty : reinterpret_cast<const char16_t *>(text.utf16());
    const int rc = pcre2_match(_compiled->code, reinterpret_cast<PCRE2_SPTR>(subject), PCRE2_SIZE(text.size()),
                               PCRE2_SIZE(from), 0, data.get(), nullptr);
    // No match is an empty answer; any other negative code, such as a hit match limit, throws.
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (rc < 0) throw std::runtime_error("pattern search failed with PCRE2 error " + std::to_string(rc));
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data.get());
    const std::uint32_t pairs = pcre2_get_ovector_count(data.get());
    Match found{qsizetype(ovector[0]), qsizetype(ovector[1] - ovector[0]), {}};
    std::uint32_t groups = 0;
    pcre2_pattern_info(_compiled->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    // One entry per capture group in the pattern. rc is one past the highest group that matched,
    // so groups from rc on, and unset ones, are empty: "(a)|(b)" on "b" gives rc 3, group 1 empty,
    // group 2 at 0 with length 1.
    for (std::uint32_t g = 1; g <= groups; ++g) {
        if (g < pairs && g < std::uint32_t(rc) && ovector[2 * g] != PCRE2_UNSET)
            found.groups.append(std::pair{qsizetype(ovector[2 * g]), qsizetype(ovector[2 * g + 1] - ovector[2 * g])});
        else
            found.groups.append(std::nullopt);
    }
    return found;
}

QList<EcmaRegex::Match> EcmaRegex::matchAll(QStringView text) const
{
    QList<Match> all;
    qsizetype from = 0;
    while (const auto found = match(text, from)) {
        all.append(*found);
        // For "x*" on "ab", each empty match moves the search one unit on; from 2, equal to the
        // size, still finds the empty match at the end, and from 3 match returns none, which ends
        // the loop.
        from = found->start + std::max<qsizetype>(found->length, 1);
    }
    return all;
}

} // namespace orvo::threat
