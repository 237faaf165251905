// The device's system log as the console shows it on the user's terminal.
// Anybody inside the device may write to its /dev/log, so nothing of a line
// reaches the terminal raw: control characters and every byte outside
// printable ASCII are shown as escapes.
#pragma once

#include <string>
#include <string_view>

#include "syslog_capture.h"

namespace console {

// `text` with every byte outside printable ASCII as "\xHH" and the
// backslash doubled, so that the result holds no control character and
// reads back unambiguously.
std::string visible(std::string_view text);

// One line of the log, ending in a line feed: "ident[pid]: message" (the
// pid left out when the line has none), or the raw datagram when it was not
// in the form syslog(3) sends.
std::string log_view_line(const tk::LogLine& line);

}  // namespace console
