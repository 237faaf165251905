// Fuzz target: the speed list of the command line (up to its first zero
// byte) and the speed table behind it. Checked beyond memory safety: an
// accepted list holds one to nine speeds, one per non-empty field in order,
// each a code of the table that leads back to its own speed; a refused list
// names a field that really is no speed, or really has a tenth speed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "options.h"
#include "speed_table.h"

namespace {

const long supported_speeds[] = {50,   75,   110,  134,   150,   200,   300,   600,    1200,
                                 1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};

[[noreturn]] void fail(const char* what, const std::string& list)
{
    std::fprintf(stderr, "speed list: %s: '%s'\n", what, list.c_str());
    std::abort();
}

std::vector<std::string> non_empty_fields(const std::string& list)
{
    std::vector<std::string> out;
    std::string field;
    for (char c : list + ",") {
        if (c != ',') {
            field += c;
            continue;
        }
        if (!field.empty())
            out.push_back(field);
        field.clear();
    }
    return out;
}

// A field of plain decimal digits names the table row of its number.
bool plain_speed(const std::string& field, long& bps)
{
    if (field.empty() || field.size() > 9 || field.find_first_not_of("0123456789") != std::string::npos)
        return false;
    bps = std::stol(field);
    return true;
}

void check_code(speed_t code, const std::string& field, const std::string& list)
{
    const long bps = termline::speed_bps(code);
    if (code == 0 || bps <= 0)
        fail("a speed code outside the table", list);
    if (termline::speed_code(std::to_string(bps).c_str()) != code)
        fail("a speed code that does not lead back to its speed", list);
    long plain = 0;
    if (plain_speed(field, plain) && plain != bps)
        fail(("field " + field + " gave the speed " + std::to_string(bps)).c_str(), list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string list(reinterpret_cast<const char*>(data), size);
    const std::string text = list.substr(0, list.find('\0'));
    termline::line_options options;
    std::string bad_field;
    const termline::speed_list_fault fault = termline::add_speeds(text.c_str(), options, bad_field);
    const std::vector<std::string> fields = non_empty_fields(text);

    if (options.speed_count < 0 || options.speed_count > termline::speed_slots)
        fail("a speed count outside the array", text);
    const size_t stored = static_cast<size_t>(options.speed_count);
    if (stored > fields.size())
        fail("more speeds than fields", text);
    for (size_t i = 0; i + 1 < stored; ++i)
        check_code(options.speeds[i], fields[i], text);

    switch (fault) {
    case termline::speed_list_fault::none:
        if (stored != fields.size() || stored > static_cast<size_t>(termline::max_speeds))
            fail("an accepted list whose speeds are not its fields", text);
        if (stored > 0)
            check_code(options.speeds[stored - 1], fields[stored - 1], text);
        break;
    case termline::speed_list_fault::bad_speed:
        if (stored == 0 || bad_field != fields[stored - 1] || options.speeds[stored - 1] != 0)
            fail("a refused speed that is not the field that stopped the list", text);
        {
            long bps = 0;
            if (plain_speed(bad_field, bps))
                for (long known : supported_speeds)
                    if (bps == known)
                        fail("a supported speed refused", text);
        }
        break;
    case termline::speed_list_fault::too_many:
        if (stored != static_cast<size_t>(termline::max_speeds) + 1)
            fail("too many speeds reported at another count", text);
        check_code(options.speeds[stored - 1], fields[stored - 1], text);
        break;
    }
    return 0;
}
