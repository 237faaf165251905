// The login program's main sequence: options, the PAM conversation and
// authentication loop with its retry and time-out limits, account
// management and the session, then the fork into a waiting parent and the
// session child that becomes the user's shell.
#pragma once

#include <cstddef>

// Runs the program; never returns.
[[noreturn]] void login_main(int argc, char** argv);

// The user name put into failure log lines: "UNKNOWN" for an empty name and,
// unless LOG_UNKFAIL_ENAB is set, for a name the user database does not know.
const char* name_for_logs(const char* name);

// The suffix of log lines: " on '<tty>' from '<host>'", or " on '<tty>'"
// for an empty host; the terminal is cut to 100 characters, the host to 200.
void make_origin_text(char* out, size_t room, const char* tty_path, const char* host);
