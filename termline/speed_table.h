// The line speeds termline supports: bits per second to termios speed codes.
#pragma once

#include <termios.h>

namespace termline {

struct speed_row {
    long bps;
    speed_t code;
};

// Rows in search order; a row with speed 0 ends the table.
extern const speed_row speed_table[];

// Reads `text` as a decimal number the way strtol does in base 10 and gives
// the speed code of the first row with that speed, or 0 when there is none.
speed_t speed_code(const char* text);

// Bits per second of the first row with `code`, or -1 when no row has it.
long speed_bps(speed_t code);

}  // namespace termline
