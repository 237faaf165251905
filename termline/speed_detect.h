// Taking the line speed from text the other end has already sent, such as
// a modem's "CONNECT 38400" (-m).
#pragma once

#include <termios.h>

#include <string>

namespace termline {

// The speed code of the first number in `text`, or 0 when that number is no
// known speed or there is no digit. Bytes with the eighth bit set are never
// digits.
speed_t reported_speed(const std::string& text);

// Reads what is waiting on the line after a pause of one second and sets
// the speed it reports in `settings` and on the line.
void detect_reported_speed(termios& settings);

}  // namespace termline
