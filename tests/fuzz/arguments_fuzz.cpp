// The command line: arguments split at NUL bytes, through the strict text conversions, the mode
// choice and the non-UI modes over the port of a machine without a service manager.
#include "fuzz_check.h"

#include "runner/arguments.h"
#include "runner/tunnel_control/stub_service_port.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);

    std::vector<std::string> arguments;
    std::string::size_type begin = 0;
    while (begin <= input.size()) {
        const std::string::size_type end = std::min(input.find('\0', begin), input.size());
        arguments.push_back(input.substr(begin, end - begin));
        begin = end + 1;
    }

    for (const std::string &argument : arguments) {
        const std::u16string wide = runner::utf8ToUtf16(argument);
        const bool valid = runner::isValidUtf8(argument);
        FUZZ_CHECK(valid == (argument.empty() || !wide.empty()));
        if (valid) {
            FUZZ_CHECK(runner::utf16ToUtf8(wide) == argument);
            FUZZ_CHECK(runner::WideToUtf8(runner::Utf8ToWide(argument)) == argument);
        } else {
            FUZZ_CHECK(runner::Utf8ToWide(argument).empty());
        }
    }

    // The same bytes read as UTF-16 units: a valid text survives the trip through UTF-8.
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    const std::string narrow = runner::utf16ToUtf8(units);
    if (!narrow.empty()) {
        FUZZ_CHECK(runner::isValidUtf8(narrow));
        FUZZ_CHECK(runner::utf8ToUtf16(narrow) == units);
    }

    const runner::Mode mode = runner::ModeFor(arguments);
    if (mode != runner::Mode::desktop) {
        tunnel_control::StubServicePort port;
        runner::RunMode(mode, arguments, port);
    }
    return 0;
}
