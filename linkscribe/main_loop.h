// The daemon's idle main loop.
#pragma once

// Creates the loop on the default main context, watches the stop wake-up
// and runs until a stop signal has been handled. Returns at once when the
// stop came before the loop existed.
void run_until_stopped();
