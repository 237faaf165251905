// Fixtures for the end-to-end tests of the login records, the terminal and
// quiet logins: the login program started the way the line opener leaves
// it, and a subsystem root in which the login pass runs a second time.
#pragma once

#include <sys/types.h>
#include <utmp.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "login_test_support.h"

namespace login_test {

// The id the line opener gave its entry; copied, never derived, by login.
inline const char* const line_entry_id = "Ln";

struct LineStart {
    std::vector<std::string> env = plain_env();
    bool entry = true;                            // write the LOGIN_PROCESS entry
    std::string entry_line;                       // default: the pty's line name
    std::string entry_id = line_entry_id;
    std::string entry_host;
    std::string program;                          // default: build/bin/login
    std::optional<uid_t> uid;                     // with gid = uid
    std::function<void()> before_exec;            // last step in the child, after the entry
};

// Starts the login program on `pty` with `args` (after argv[0]); its
// LOGIN_PROCESS entry (own process ID, user "LOGIN", id `start.entry_id`) is
// in utmp before the program runs.
tk::Process start_on_line(tk::Pty& pty, const std::vector<std::string>& args, const LineStart& start = {});

// The newest recording of the recorder, waited for; its file is removed so
// that the next login of the same test finds its own.
std::optional<tk::Recording> take_recording();

// The entries of utmp whose process ID is `pid`.
std::vector<struct utmp> utmp_entries_of(pid_t pid);

// A root directory at `root` for a subsystem-root login: its own account
// database holding `inner` (with root), the PAM service "login" with
// `pam_stack`, empty utmp and wtmp, the system's /usr, the sandbox's /dev,
// /proc and /tmp, and the recorder at its usual path.
bool build_subsystem_root(const std::string& root, const tk::Account& inner, const std::string& pam_stack);

// build_subsystem_root for alice at subsystem_root: the outer account's
// shell is "*" and its home directory is the root; inside, alice has the
// same IDs and password, home /home/alice and the recorder as shell.
inline const char* const subsystem_root = "/run/subroot";
bool make_subsystem_root(const std::string& pam_stack);

}  // namespace login_test
