// The canonical line settings the login program inherits, built from what
// the name reader learnt about the terminal.
#pragma once

#include <termios.h>

#include "name_reader.h"
#include "options.h"

namespace termline {

// Adds to the raw `settings`: flow control, output processing, canonical
// input with echo and signals, the learnt erase and kill keys, CR mapping
// when the name ended with CR, parity and case mapping.
void final_settings(termios& settings, const line_options& options, const typed_chars& chars);

// Builds the final settings and applies them at once; a failure ends the
// program through `error`.
void set_final_modes(termios& settings, const line_options& options, const typed_chars& chars);

}  // namespace termline
