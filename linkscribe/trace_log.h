// The daemon's system log and its debug lines.
#pragma once

#include <csignal>

// Non-zero while debug lines reach the log; flipped from a signal handler.
extern volatile sig_atomic_t debug_enabled;

// Opens the system log as "linkscribe" (daemon facility, with the process
// ID, connected at once, every line copied to standard error).
void open_trace_log();

// Logs a printf-style message at debug level while `debug_enabled` is set.
void trace_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
