// Running termline in tests: on a real pty of the sandbox, with the kit's
// recorder as the login program, the no-sleep preload and the line probe
// that records every tcsetattr request.
#pragma once

#include <termios.h>

#include <functional>
#include <string>
#include <vector>

#include "testkit.h"

namespace tlt {

struct Start {
    std::vector<std::string> args;  // options and positional arguments
    bool nosleep = true;            // skip the one- and ten-second pauses
    std::vector<std::string> env;   // NAME=VALUE added to (or replacing in) the test's environment
    int stdin_fd = -1;
    std::string cwd;
    std::function<void()> in_child;
};

// Starts build/bin/termline.
tk::Process start(const Start& s);
// Runs it to its end, with standard output and error captured.
tk::RunResult run(const Start& s, int timeout_ms = 10000);

// Starts termline with line_args and waits for the first "login: ".
tk::Process start_at_prompt(tk::Pty& pty, const std::vector<std::string>& options = {},
                            const std::string& speeds = "9600", const std::vector<std::string>& env = {});

// Starts termline on the line "-" with a descriptor of the pty's slave as
// standard input, opened here read-write and not as a controlling terminal;
// `in` stays open with the test and shares termline's open file.
struct StdinLine {
    tk::Fd in;
    tk::Process process;
};
StdinLine start_on_stdin(tk::Pty& pty, const std::vector<std::string>& options, bool nosleep = true);

// Milliseconds of the monotonic clock.
long monotonic_ms();

// "-l <recorder>", then `options`, then the speeds and the pty's line name.
std::vector<std::string> line_args(const tk::Pty& pty, std::vector<std::string> options = {},
                                   const std::string& speeds = "9600");

// The tcsetattr requests recorded so far, oldest first.
struct Request {
    int action = -1;
    termios t{};
};
std::vector<Request> requests();
void clear_requests();

// The one log line termline's `error` writes (the only line since the
// capture was cleared): identity, pid (any when 0), facility, priority and
// the exact message.
void expect_error_logged(tk::Sandbox& sb, const std::string& message, pid_t pid);
// The process ended with exit status `code`.
void expect_exit(tk::Process& p, int code, int timeout_ms = 10000);

// The banner and prompt that an unchanged line shows with the sandbox's
// host name and no banner file.
inline const std::string bare_prompt = "\r\ntesthost login: ";

// Opens a pty or fails the test.
#define TLT_OPEN_PTY(pty) ASSERT_TRUE((pty).open()) << "no pty"

}  // namespace tlt
