// What is shown before each name is read: CR LF, the banner file with its
// backslash escapes, and the login prompt.
#pragma once

#include <termios.h>

#include "options.h"

namespace termline {

// Writes CR LF, the banner file (when it is shown and opens), and the
// prompt "<host> login: ". While the file is copied the line turns newlines
// into CR LF; `settings` is as it was afterwards.
void show_banner(termios& settings, const line_options& options);

}  // namespace termline
