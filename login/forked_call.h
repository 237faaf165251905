// Test helper: runs a function of the login modules in a forked child, so
// that settings loaded once per process, a changed standard input or an
// exit of the program stay with the child. Standard output and error of the
// child are captured.
#pragma once

#include <functional>
#include <string>

#include "testkit.h"

struct forked_result {
    tk::ExitStatus status;
    std::string out;
    std::string err;
};

// `body` returns the child's exit status. With `stdin_fd` >= 0 that
// descriptor becomes the child's standard input.
forked_result run_forked(const std::function<int()>& body, int stdin_fd = -1, int timeout_ms = 10000);

// Replaces /etc/login.defs (inside the sandbox) with `content`.
bool write_login_defs(const std::string& content);
