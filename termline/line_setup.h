// Opening the line as descriptors 0, 1 and 2 and its first, raw settings.
#pragma once

#include <termios.h>

#include <string>

#include "options.h"

namespace termline {

// Makes descriptors 0, 1 and 2 refer to `line` (a name relative to /dev, or
// "-" for the standard input already open) and reads its settings into
// `settings`. A line opened by name becomes root's with mode 0600, every
// other open descriptor of it is cut off by a hang-up (the line is then
// opened again), and the working directory stays /dev. Failures end the
// program through `error`.
void open_line(const std::string& line, termios& settings);

// Programs the line raw at `speed`: 8 bits, no input, output or local
// processing, reads that wait for one byte. Reads block afterwards.
void init_line_modes(termios& settings, speed_t speed, const line_options& options);

}  // namespace termline
