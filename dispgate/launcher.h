// The launcher: decides whether the caller may start the X server as root,
// checks the server link and the socket directory, gives up root for risky
// arguments and replaces itself with the server.
#pragma once

// Runs the launcher with the command line the server is to get. Returns only
// when it refuses or fails, after writing one message to standard error; the
// result is the exit status (1).
int launch_server(int argc, char* argv[]);
