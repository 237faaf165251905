// Reading the login name from the raw line one byte at a time, and what the
// keys typed tell about the terminal: erase and kill keys, line end, parity
// and upper case only.
#pragma once

#include <termios.h>

#include <cstddef>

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

// The keys of one name as they arrive on the raw line, one byte at a time:
// stores the name, learns the erase and kill keys, the line end and parity
// into `chars`, and sends the echo and rubout bytes to `echo`. Starts with
// an empty name and `end_char` 0.
class name_scanner {
public:
    enum class outcome {
        more,         // go on reading
        name_ended,   // CR or LF: the name (possibly empty) is complete
        next_speed,   // a zero byte while another speed is listed
        end_session,  // ^D: the program ends with status 0
        overrun,      // a printable key with the buffer full
    };
    using echo_fn = void (*)(const void* data, std::size_t len);

    name_scanner(const line_options& options, typed_chars& chars, char* buffer, std::size_t room,
                 echo_fn echo);

    outcome feed(unsigned char byte);

    // Characters stored so far; after name_ended the name is zero-terminated.
    std::size_t length() const { return len_; }

private:
    void rubout();

    const line_options& options_;
    typed_chars& chars_;
    char* buffer_;
    std::size_t room_;
    echo_fn echo_;
    std::size_t len_ = 0;
};

// With -U: notes whether `name` is upper case only and, when it is, turns
// it to lower case.
void apply_upper_only(const line_options& options, typed_chars& chars, char* name);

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
