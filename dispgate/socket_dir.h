// The directory in which the X server creates its local sockets. It must be
// root's, world-writable and sticky, so that no user can replace another's
// socket.
#pragma once

inline constexpr const char* kSocketDir = "/tmp/.X11-unix";

// Creates the directory as root:root with mode 01777 when it is missing,
// whatever the caller's file creation mask. Failures are not reported here:
// check_socket_dir() tests the result.
void prepare_socket_dir();

// The directory is a real directory (not a link) owned by root:root with mode
// exactly 01777. Otherwise writes the refusal to standard error and returns false.
bool check_socket_dir();
