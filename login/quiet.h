// Quiet logins and the terminal type file: whether a user asked for a login
// without session messages and failure report, and which TERM a terminal
// gets when nothing else named one.
#pragma once

// True when HUSHLOGIN_FILE asks for a quiet login of `user_name`: a relative
// name that exists in the user's home directory (looked up with the user's
// own rights, also while the program is still root), or an absolute file
// with a line naming the user's shell or the user.
bool quiet_login_wanted(const char* user_name);

// Adds TERM from the TTYTYPE_FILE line whose terminal is `tty_path`, unless
// TERM is already set.
void term_from_type_file(const char* tty_path);
