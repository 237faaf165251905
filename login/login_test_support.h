// Helpers for the login program's tests: running a piece of the program in
// a forked child (it may exit) with its standard streams captured, and
// the stack and definitions used by the end-to-end tests.
#pragma once

#include <functional>
#include <optional>
#include <vector>
#include <string>

#include "testkit.h"

namespace login_test {

struct ChildResult {
    tk::ExitStatus status;
    std::string out;
    std::string err;
};

// Runs `body` in a forked child with standard output and error captured;
// a body that returns ends the child with status 0.
ChildResult in_child(const std::function<void()>& body, int timeout_ms = 10000);

// Sends what the process writes to descriptor `fd` into a file until
// `text()` is called, which restores the descriptor and returns the output.
class CaptureFd {
public:
    explicit CaptureFd(int fd);
    ~CaptureFd();
    CaptureFd(const CaptureFd&) = delete;
    CaptureFd& operator=(const CaptureFd&) = delete;
    std::string text();

private:
    int fd_;
    int saved_ = -1;
    int file_ = -1;
};

// The site the end-to-end tests log in to: /etc/login.defs, the PAM
// service "login", and the account alice (uid 1000, group 1000, member of
// staff 1100, password "secret") whose shell is the recorder.
inline const char* const password = "secret";
bool write_login_site(const std::string& defs, const std::string& pam_stack);
tk::Account alice(const std::string& shell = tk::recorder_program());
bool add_alice(const std::string& shell = tk::recorder_program());

// The inherited environment of a started login unless a test names one.
std::vector<std::string> plain_env();

// Starts build/bin/login on `pty` with `args` (argv[0] is the program's path),
// with the exit probe preloaded so session_exit() can tell how the session
// child ended.
tk::Process start_login(tk::Pty& pty, const std::vector<std::string>& args,
                        const std::vector<std::string>& env = plain_env(),
                        const std::vector<std::string>& preload = {});

// `env` without the sanitizer settings start_login passes on (a login with
// -p keeps them).
std::vector<std::string> without_sanitizer_settings(std::vector<std::string> env);

// A preload under which every fork fails.
std::string fork_fail_library();

// The test PAM module that calls setenv() and puts TERM=module-term into
// the PAM environment when it opens a session.
std::string setenv_module();

// The exit status of the session child of the login started as `login_pid`
// (that is, of a process other than `login_pid` that called exit), if any.
std::optional<int> session_exit(pid_t login_pid);

// Answers the name prompt (unless `name` is empty) and the password prompt.
bool answer(tk::Pty& pty, const std::string& name, const std::string& pass);

// The first captured log line with exactly this message, waiting for it.
std::optional<tk::LogLine> log_line(tk::Sandbox& sb, const std::string& message, int timeout_ms = 5000);

}  // namespace login_test
