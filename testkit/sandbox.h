// Runs a test body inside a throw-away copy of the system paths the programs
// touch: private mount, UTS and PID namespaces with /etc as an overlay, fresh
// tmpfs on /run, /var/log, /tmp and /home, a private /dev with its own devpts and a
// syslog socket at /dev/log.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "syslog_capture.h"

namespace tk {

struct SandboxOptions {
    std::string hostname = "testhost";
    std::string domainname = "example.net";
    int timeout_seconds = 120;
};

class Sandbox {
public:
    // The capture bound to /dev/log inside the sandbox.
    SyslogCapture& syslog() { return syslog_; }

private:
    friend void run_sandbox_child(const std::function<void(Sandbox&)>&, const SandboxOptions&);
    SyslogCapture syslog_;
};

bool running_as_root();

// Forks, sets up the sandbox in the child and runs `body` there. Assertion
// failures inside the body are printed by the child; a failing or hanging
// body adds one failure to the calling test. Returns whether the body passed.
// Every process the body starts ends with the sandbox (it is PID 1 there).
bool in_sandbox(const std::function<void(Sandbox&)>& body, const SandboxOptions& options = {});

// Absolute path of a program or library built with the project.
std::string built_program(const std::string& name);  // build/bin/<name>
std::string built_library(const std::string& name);  // build/lib/<name>
std::string kit_program(const std::string& name);    // kit helpers: recorder, preload

}  // namespace tk

// Skips the current test, with the reason, when the suite does not run as root.
#define TK_REQUIRE_ROOT()                                                                    \
    do {                                                                                     \
        if (!tk::running_as_root())                                                          \
            GTEST_SKIP() << "needs root: the sandbox uses mount, UTS and PID namespaces";    \
    } while (0)
