// The command line of termline and the options record every step reads.
#pragma once

#include <termios.h>

#include <array>
#include <optional>
#include <string>

namespace termline {

enum option_flag : unsigned {
    OPT_DETECT_SPEED = 1u << 0,  // -m: take the speed from text waiting on the line
    OPT_SHOW_ISSUE = 1u << 1,    // on unless -i: show the banner file before each prompt
    OPT_HW_FLOW = 1u << 2,       // -h: RTS/CTS flow control
    OPT_LOCAL_LINE = 1u << 3,    // -L: ignore the modem control lines
    OPT_INIT_STRING = 1u << 4,   // -I: send `initstring` first
    OPT_WAIT_NEWLINE = 1u << 5,  // -w: wait for CR or LF before the first prompt
    OPT_NO_NAME = 1u << 6,       // -n: read no name
    OPT_DETECT_UPPER = 1u << 7,  // -U: detect an upper-case-only terminal
};

// Room in `speeds`; one place fewer can be filled.
constexpr int speed_slots = 10;
constexpr int max_speeds = speed_slots - 1;

struct line_options {
    unsigned flags = OPT_SHOW_ISSUE;
    int timeout = 0;  // seconds to get a name; 0: no limit
    std::string login_program = "/bin/login";
    std::string line;        // relative to /dev, or "-" for standard input
    std::string initstring;  // decoded, ends at its first zero byte
    std::string issue_file = "/etc/issue";
    int speed_count = 0;
    std::array<speed_t, speed_slots> speeds{};
    bool eight_bit = false;  // -8: 8-bit data, no parity detection

    bool has(option_flag f) const { return (flags & f) != 0; }
};

struct command_line {
    line_options options;
    std::optional<std::string> login_host;  // -H: host field of the login record
};

// Reads the options and positional arguments. A bad command line ends the
// program with the usage text; a bad value ends it through `error`. Sets
// TERM from a third positional argument.
command_line read_command_line(int argc, char** argv);

// Why a speed list is refused.
enum class speed_list_fault {
    none,
    bad_speed,  // a field names no speed of the table; `bad_field` is that field
    too_many,   // more than max_speeds speeds
};

// Adds the speeds of a comma-separated list to `options`, up to the first
// fault. Empty fields add nothing.
speed_list_fault add_speeds(const char* list, line_options& options, std::string& bad_field);

// Adds the speeds of a comma-separated list to `options`; a bad list ends
// the program through `error`.
void parse_speed_list(const char* list, line_options& options);

// Writes the usage text to standard error and exits with status 1.
[[noreturn]] void show_usage();

}  // namespace termline
