// Fuzz target: decoding of the -I argument (the input up to its first zero
// byte, as a command-line argument would be). Checked beyond memory safety:
// the result is never longer than the argument and holds no zero byte; the
// text before the first backslash comes through unchanged; and any result,
// written back as three-digit octal escapes, decodes to itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "initstring.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& arg)
{
    std::fprintf(stderr, "initstring: %s: '%s'\n", what, arg.c_str());
    std::abort();
}

std::string octal_escapes(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        out += '\\';
        out += static_cast<char>('0' + (c >> 6));
        out += static_cast<char>('0' + ((c >> 3) & 7));
        out += static_cast<char>('0' + (c & 7));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string arg = input.substr(0, input.find('\0'));
    std::string out;
    if (!termline::decode_initstring(arg.c_str(), out))
        fail("no storage for a small argument", arg);
    if (out.size() > arg.size() || out.find('\0') != std::string::npos)
        fail("a result longer than the argument or with a zero byte", arg);
    const std::string before_escape = arg.substr(0, arg.find('\\'));
    if (out.compare(0, before_escape.size(), before_escape) != 0)
        fail("plain text before the first backslash changed", arg);

    std::string again;
    if (!termline::decode_initstring(octal_escapes(out).c_str(), again) || again != out)
        fail("octal escapes of the result do not decode to it", arg);
    return 0;
}
