// Fuzz target: the name reader fed a byte stream as a terminal would send
// it. The first byte chooses the options (bit 0: -8, bit 1: two speeds
// listed, bit 2: -U, bit 3: a 16-byte name buffer so that the overrun is
// reached); the rest is the line. Empty names start a new attempt, as after
// a new prompt. Checked beyond memory safety:
// - what the echo and rubouts leave on the screen is the name stored;
// - rubouts have the form for the parity seen so far;
// - a name holds only printable 7-bit characters, never an erase or kill
//   key, and is lower case after upper-case-only detection;
// - the learnt keys are ones the reader knows, no parity is seen with -8;
// - the final line settings carry exactly the learnt keys, line end,
//   parity and case mapping.
#include <termios.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "final_modes.h"
#include "name_reader.h"

namespace {

using termline::name_scanner;
using termline::typed_chars;

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "name reader: %s: '%s'\n", what, detail.c_str());
    std::abort();
}

// The screen of the terminal while one name is typed.
std::string screen;
const typed_chars* current_chars = nullptr;

void echo(const void* data, std::size_t len)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (len == 1) {
        screen.push_back(static_cast<char>(bytes[0]));
        return;
    }
    static const unsigned char plain[3] = {0x08, 0x20, 0x08};
    static const unsigned char marked[3] = {0x88, 0xA0, 0x88};
    const bool even_seen = (current_chars->parity_seen & termline::EVEN_PARITY_SEEN) != 0;
    if (len != 3 || std::memcmp(bytes, even_seen ? marked : plain, 3) != 0)
        fail("an echo that is neither one key nor the rubout for the parity seen", std::string(bytes, bytes + len));
    if (screen.empty())
        fail("a rubout on an empty screen", "");
    screen.pop_back();
}

void check_screen(const char* buffer, std::size_t len, bool eight_bit)
{
    std::string shown = screen;
    if (!eight_bit)
        for (char& c : shown)
            c = static_cast<char>(c & 0x7f);
    if (shown != std::string(buffer, len))
        fail("the screen does not show the name", shown + "' vs '" + std::string(buffer, len));
}

void check_name(const char* name, const termline::line_options& options, const typed_chars& chars)
{
    bool lower = false;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 128 || !std::isprint(c) || c == '#' || c == '@')
            fail("a name with a character it may not hold", name);
        if (chars.upper_only && std::isupper(c))
            fail("an upper-case letter left after upper-case-only detection", name);
        lower = lower || std::islower(c);
    }
    if (chars.upper_only && (!options.has(termline::OPT_DETECT_UPPER) || !lower))
        fail("upper case only without -U or without a letter", name);
}

void check_chars(const termline::line_options& options, const typed_chars& chars)
{
    const std::string detail = std::to_string(chars.erase_char) + " " + std::to_string(chars.kill_char) + " " +
                               std::to_string(chars.end_char) + " " + std::to_string(chars.parity_seen);
    if (chars.erase_char != termline::DEL && chars.erase_char != 8 && chars.erase_char != '#')
        fail("an erase key the reader does not know", detail);
    if (chars.kill_char != termline::CTRL_U && chars.kill_char != '@')
        fail("a kill key the reader does not know", detail);
    if (chars.end_char != termline::CR && chars.end_char != termline::LF)
        fail("a line end the reader does not know", detail);
    if (chars.parity_seen < 0 || chars.parity_seen > 3 || (options.eight_bit && chars.parity_seen != 0))
        fail("parity seen where it cannot be", detail);

    termios settings{};
    termline::final_settings(settings, options, chars);
    const int parity = chars.parity_seen;
    const bool ok = settings.c_cc[VERASE] == chars.erase_char && settings.c_cc[VKILL] == chars.kill_char &&
                    ((settings.c_iflag & ICRNL) != 0) == (chars.end_char == termline::CR) &&
                    ((settings.c_oflag & ONLCR) != 0) == (chars.end_char == termline::CR) &&
                    ((settings.c_cflag & CSIZE) == CS7) == (parity != 0) &&
                    ((settings.c_cflag & PARENB) != 0) == (parity == 1 || parity == 2) &&
                    ((settings.c_cflag & PARODD) != 0) == (parity == 1) &&
                    ((settings.c_iflag & IUCLC) != 0) == chars.upper_only &&
                    ((settings.c_oflag & OLCUC) != 0) == chars.upper_only;
    if (!ok)
        fail("final settings that do not match what was learnt", detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    termline::line_options options;
    options.eight_bit = (data[0] & 1) != 0;
    options.speed_count = (data[0] & 2) != 0 ? 2 : 1;
    if ((data[0] & 4) != 0)
        options.flags |= termline::OPT_DETECT_UPPER;
    std::vector<char> buffer((data[0] & 8) != 0 ? 16 : termline::name_buffer_size);

    typed_chars chars;
    current_chars = &chars;
    size_t pos = 1;
    for (;;) {
        // One prompt: a fresh screen line and an empty name.
        screen.clear();
        name_scanner scanner(options, chars, buffer.data(), buffer.size(), echo);
        name_scanner::outcome step = name_scanner::outcome::more;
        while (step == name_scanner::outcome::more && pos < size)
            step = scanner.feed(data[pos++]);
        check_screen(buffer.data(), scanner.length(), options.eight_bit);
        if (scanner.length() > buffer.size() - 1)
            fail("a name longer than its buffer", std::to_string(scanner.length()));
        if (step == name_scanner::outcome::overrun && scanner.length() != buffer.size() - 1)
            fail("an overrun before the buffer is full", std::to_string(scanner.length()));
        if (step == name_scanner::outcome::name_ended && scanner.length() == 0)
            continue;  // an empty line: the prompt comes again
        if (step != name_scanner::outcome::name_ended)
            return 0;
        termline::apply_upper_only(options, chars, buffer.data());
        if (std::strlen(buffer.data()) != scanner.length())
            fail("a name whose length is not what was stored", buffer.data());
        check_name(buffer.data(), options, chars);
        check_chars(options, chars);
        return 0;
    }
}
