// Helpers for the login program's tests: running a piece of the program in
// a forked child (it may exit) with its standard streams captured, and
// the stack and definitions used by the end-to-end tests.
#pragma once

#include <functional>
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

}  // namespace login_test
