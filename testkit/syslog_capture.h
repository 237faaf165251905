// A datagram socket standing in for the system log: every line a program
// sends with syslog(3) is kept parsed so tests can assert exact lines.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "fd.h"

namespace tk {

struct LogLine {
    int facility = -1;  // LOG_AUTHPRIV, LOG_DAEMON, ... (already shifted)
    int severity = -1;  // LOG_CRIT, LOG_ERR, ...
    std::string ident;
    pid_t pid = 0;  // 0 when the line carries no pid
    std::string message;
    std::string raw;
};

// Parses one datagram in the form syslog(3) sends: "<PRI>Mmm dd hh:mm:ss ident[pid]: text".
// Anything else gives false with only `raw` set; a line that is not parsed
// is still kept by the capture.
bool parse_log_line(const std::string& datagram, LogLine& out);

class SyslogCapture {
public:
    // Binds the socket at `path` (normally /dev/log inside the sandbox).
    bool bind(const std::string& path);
    // Reads every datagram already queued; returns all lines seen so far.
    const std::vector<LogLine>& lines();
    // Messages only, in arrival order.
    std::vector<std::string> messages();
    // Waits until a line whose message equals `message` has arrived.
    bool wait_for(const std::string& message, int timeout_ms = 5000);
    // Waits until at least `count` lines have arrived.
    bool wait_for_count(size_t count, int timeout_ms = 5000);
    void clear();

private:
    void drain(int timeout_ms);
    Fd fd_;
    std::vector<LogLine> lines_;
};

}  // namespace tk
