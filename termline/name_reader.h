// Reading the login name from the raw line one byte at a time, and what the
// keys typed tell about the terminal: erase and kill keys, line end, parity
// and upper case only.
#pragma once

#include <termios.h>

#include "options.h"

namespace termline {

constexpr int DEL = 127;
constexpr int CTRL_U = 21;
constexpr int CR = 13;
constexpr int LF = 10;

// Bit values of `parity_seen`.
constexpr int ODD_PARITY_SEEN = 1;
constexpr int EVEN_PARITY_SEEN = 2;

struct typed_chars {
    int erase_char = DEL;   // last erase key typed: BS, DEL or '#'
    int kill_char = CTRL_U; // last kill key typed: ^U or '@'
    int end_char = CR;      // CR or LF; 0 while a name is read
    int parity_seen = 0;    // ODD_PARITY_SEEN | EVEN_PARITY_SEEN
    bool upper_only = false;
};

// Size of the name buffer; a name holds at most one character fewer.
constexpr std::size_t name_buffer_size = 8192;

// One attempt at the current speed: pauses, shows the banner and prompt
// (again after every empty line) and reads a name, echoing it. Returns the
// name, valid until the login program starts, or nullptr when the line
// delivered a zero byte and another speed is listed. ^D or the end of the
// input ends the program with status 0.
const char* read_login_name(const line_options& options, typed_chars& chars, termios& settings);

// Moves to the next listed speed, in a circle, and applies it.
void cycle_speed(termios& settings, const line_options& options);

// The parity bit value a byte with its eighth bit set shows: odd or even
// count of 1 bits.
int parity_of(unsigned char byte);

// True when `name` has an upper-case letter and no lower-case one.
bool is_upper_only(const char* name);

}  // namespace termline
