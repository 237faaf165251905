// Test helpers for the login modules: a function run in a forked child with
// a chosen standard input (settings are loaded once per process, and the
// operations may end the program), and the definitions file of the sandbox.
#pragma once

#include <functional>
#include <string>

#include "login_test_support.h"

// Runs `body` with `stdin_fd` (when >= 0) as standard input; the child ends
// with the status `body` returns. Standard output and error are captured.
login_test::ChildResult run_forked(const std::function<int()>& body, int stdin_fd = -1);

// Replaces the definitions file (inside the sandbox) with `content`.
bool write_login_defs(const std::string& content);
