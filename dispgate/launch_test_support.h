// Running the launcher in tests: installed set-user-ID root inside the
// sandbox and started by root or by an unprivileged user, with the test
// kit's recorder standing in for the X server unless a test links a real
// one.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testkit.h"

namespace dgtest {

// An ordinary user with no account entry; the launcher needs none.
inline constexpr uid_t kUser = 4201;
inline constexpr gid_t kUserGroup = 4201;

// A fresh /etc/X11 with no policy file and the server link pointing at
// `target` (the recorder by default). Also removes /tmp/.X11-unix.
void setup_server(const std::string& target = tk::recorder_program());
// Copies the recorder into /etc/X11 under `name` (for relative link targets).
std::string install_server_copy(const std::string& name);
void write_policy(const std::string& text);

struct LaunchOptions {
    std::vector<std::string> args;  // after argv[0], which is "X"
    uid_t uid = kUser;              // the caller's real user id (0 for root)
    int stdin_fd = -1;              // /dev/null when unset
    mode_t umask = 022;
    std::string cwd = "/tmp";
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "XAUTHORITY=/tmp/xauth-test"};
    tk::Pty* pty = nullptr;          // run with this pty as controlling terminal
    std::function<void()> in_child;  // last step before exec
};

struct Launch {
    tk::ExitStatus status;
    std::string err;                       // everything written to standard error
    std::optional<tk::Recording> server;   // what the recorder saw, when it ran
};

Launch launch(const LaunchOptions& options);

// Starts the launcher without waiting for it, for a server that keeps
// running, with standard output and error on the descriptors given.
tk::Process start(const LaunchOptions& options, int out_fd, int err_fd);

// Everything written so far to a file such as a memfd, from its start.
std::string read_all(int fd);

// The launcher stopped with exactly `err` on standard error and exit status
// 1, without starting the server. `what` names the case in failures.
void expect_refused(const Launch& r, const std::string& err, const std::string& what);

// The message the launcher gives a user it refuses.
inline constexpr const char* kNotAuthorised = "X: user not authorized to run the X server, aborting.\n";

}  // namespace dgtest
