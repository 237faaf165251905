// Fuzz target: the check that decides whether a catalogue translation may
// stand in for a format text. The input is the original format, a zero byte
// and the translation. Whatever the check accepts must read, at every
// argument position it reads, an argument of the type the original reads
// there (as the C library's own format parser sees both); a translation
// that reads nothing beyond the original is safe however it words the text.
#include <printf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "i18n.h"

namespace {

// The program's own formats read a handful of arguments.
constexpr size_t max_original_arguments = 32;

// The type of each argument position `format` reads; a position below the
// highest one that the format skips is read as an int by the library.
std::vector<int> argument_types(const char* format, size_t count)
{
    std::vector<int> types(count, PA_INT);
    if (count > 0)
        parse_printf_format(format, count, types.data());
    return types;
}

[[noreturn]] void fail(const char* what, const std::string& original, const std::string& translated)
{
    std::fprintf(stderr, "catalogue check: %s\n  original:    \"%s\"\n  translation: \"%s\"\n", what,
                 original.c_str(), translated.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    if (cut == std::string::npos)
        return 0;
    const std::string original = input.substr(0, cut);
    const std::string translated = input.substr(cut + 1, input.find('\0', cut + 1) - cut - 1);

    // Originals are the program's own texts: no positional arguments.
    if (original.find('$') != std::string::npos)
        return -1;
    const size_t want = parse_printf_format(original.c_str(), 0, nullptr);
    if (want > max_original_arguments)
        return -1;

    const char* picked = pick_format(original.c_str(), translated.c_str());
    if (picked != original.c_str() && picked != translated.c_str())
        fail("the check returned neither text", original, translated);
    if (picked == original.c_str())
        return 0;

    const size_t got = parse_printf_format(translated.c_str(), 0, nullptr);
    if (got > want)
        fail("an accepted translation reads more arguments than the original", original, translated);
    const std::vector<int> want_types = argument_types(original.c_str(), want);
    const std::vector<int> got_types = argument_types(translated.c_str(), got);
    for (size_t i = 0; i < got; ++i)
        if (got_types[i] != want_types[i])
            fail(("an accepted translation reads argument " + std::to_string(i + 1) + " as another type").c_str(),
                 original, translated);
    return 0;
}
