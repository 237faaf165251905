// Signal handling of the daemon. SIGTERM and SIGINT ask it to stop, SIGUSR2
// flips its debug lines, SIGPIPE is ignored. The handlers only set flags and
// write one byte to a wake-up pipe that the main loop watches: nothing in
// them calls into GLib or the C library beyond write().
#pragma once

// Blocks the handled signals (SIGTERM, SIGINT, SIGUSR2, SIGPIPE). Called
// first thing, so that a signal arriving before the handlers exist waits
// for them instead of ending the process by its default action.
bool block_handled_signals();

// Creates the wake-up pipe, installs the handlers, ignores SIGPIPE and
// unblocks the handled signals; a signal that was held back is handled now.
bool install_signal_handlers();

// Handler of SIGTERM and SIGINT: records the request and wakes the loop.
void stop_on_signal(int signal_number);
// Handler of SIGUSR2: switches `debug_enabled` on when off, off when on.
void toggle_debug_on_signal(int signal_number);

// Whether a stop signal has been handled.
bool stop_requested();
// Read end of the wake-up pipe (readable once a stop was requested); -1
// before the handlers are installed.
int stop_wakeup_fd();
// Empties the wake-up pipe.
void drain_stop_wakeup();
