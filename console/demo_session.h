// The console without a person: types the demo account's name and password
// at the line's prompts, runs one command in the shell, logs out, and keeps
// the transcript of the line.
#pragma once

#include <string>

#include "device.h"
#include "process.h"
#include "syslog_capture.h"

namespace console {

struct DemoResult {
    bool ok = false;
    std::string failed_step;  // what did not appear, when not ok
    std::string transcript;   // everything the line showed
};

// `log` is read after every step, so the device's loggers never wait on it.
DemoResult run_demo_session(tk::Pty& pty, tk::Process& session, const DemoAccount& account,
                            const std::string& command, tk::SyslogCapture& log);

}  // namespace console
