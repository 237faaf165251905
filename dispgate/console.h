// Whether the caller sits at the machine's console: used by the CONSOLE
// policy to let local users start the X server.
#pragma once

#include <sys/types.h>

// A virtual console (major 4, minor 0 to 63) or the system console (5:1).
// Serial lines (4:64 and up) are not consoles, nor are /dev/tty (5:0) and
// /dev/ptmx (5:2): anybody can open those, from any terminal.
bool is_console_device(dev_t rdev);

// Standard input is a console character device that the caller holds open
// for reading and writing. When its status cannot be read, says so on
// standard error and answers false.
bool stdin_is_console();
