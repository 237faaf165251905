// The command line: -n/--nodaemon keeps the daemon in the foreground,
// -d/--debug switches on its debug log lines.
#pragma once

#include <glib.h>

#include <optional>
#include <string>

struct Options {
    gboolean run_in_background = TRUE;  // cleared by --nodaemon
    gboolean enable_debug = FALSE;      // set by --debug
};

// Parses argc/argv with GLib's option parser (which removes the options it
// takes). On failure returns nothing and sets `error` to the parser's message.
std::optional<Options> parse_options(int& argc, char**& argv, std::string& error);
