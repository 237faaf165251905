// The user's terminal: start-up line modes with the configured erase and
// kill characters, the remote-login handshake on standard input, and
// handing the terminal over to the user.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <termios.h>

#include <cstddef>

#include "lookup.h"

// Sets the canonical, echoing line modes and ERASECHAR/KILLCHAR on standard
// input. Ends the program with status 1 when either key is out of range.
void set_startup_modes();

// Reads one zero-terminated string from standard input into `buffer`,
// keeping at most room - 1 characters and dropping the rest up to the zero.
// End of input or a read error ends the program with status 1.
void read_nul_string(char* buffer, size_t room);

// The line speed a handshake terminal type asks for with its "/speed" part,
// cut off here: the termios code of a speed the handshake accepts, B9600 for
// any other speed, a speed that does not convert or no "/" at all.
speed_t handshake_line_speed(char* term);

// Reads remote user, local user (into `name`) and terminal type (into
// `term`, without its "/speed" part), sets the line speed and modes, and
// tells whether `host` and the remote user are trusted for the local user.
bool remote_handshake(const char* host, char* name, size_t name_room, char* term, size_t term_room);

// The group named by `text`: looked up by ID when it is a decimal number,
// by name otherwise; none for none or an unknown group.
GroupPtr lookup_tty_group(const char* text);

// Gives standard input to the account with TTYGROUP and TTYPERM. Ends the
// program with status 1 when that fails, unless the terminal lies on a
// read-only file system.
void claim_terminal(const struct passwd& account);
