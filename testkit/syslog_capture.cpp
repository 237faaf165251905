/*
 * Receives datagrams on a Unix socket, parses them and keeps them in arrival order for tests to
 * query. Nothing is collected in the background: messages wait in the socket's queue until a query
 * calls drain, which moves them into lines_. bind has to succeed first, since drain returns at
 * once without a socket. Both wait functions drain, check what is there against a monotonic
 * deadline, and drain again with a short poll.
 */
#include "syslog_capture.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

#include "clock.h"

namespace tk {

namespace {

// A whole decimal number, digits only, no greater than `max`.
bool read_number(std::string_view text, unsigned long max, unsigned long& out)
{
    // Nineteen digits fit a 64-bit value. from_chars takes no space or sign for an unsigned type,
    // and the check of `end` refuses trailing text such as "13x".
    if (text.empty() || text.size() > 19)
        return false;
    unsigned long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value > max)
        return false;
    out = value;
    return true;
}

}  // namespace

// Anybody may send to the socket, so nothing here trusts the datagram: a
// line that does not have the expected form is refused, never thrown on.
bool parse_log_line(const std::string& d, LogLine& out)
{
    out = LogLine{};
    out.raw = d;
    if (d.empty() || d[0] != '<')
        return false;
    size_t close = d.find('>');
    unsigned long pri = 0;
    if (close == std::string::npos ||
        !read_number(std::string_view(d).substr(1, close - 1), LOG_FACMASK | LOG_PRIMASK, pri))
        return false;
    // "Mmm dd hh:mm:ss " is 16 characters.
    size_t pos = close + 1 + 16;
    if (pos > d.size())
        return false;
    // The low three bits are the severity and the rest the facility: 86 is 80 + 6, LOG_AUTHPRIV
    // and LOG_INFO.
    out.facility = static_cast<int>(pri) & LOG_FACMASK;
    out.severity = LOG_PRI(static_cast<int>(pri));
    // Only the first separator splits, so later ones stay in the message; without one, the whole
    // rest is the name.
    size_t colon = d.find(": ", pos);
    std::string head = colon == std::string::npos ? d.substr(pos) : d.substr(pos, colon - pos);
    out.message = colon == std::string::npos ? "" : d.substr(colon + 2);
    out.ident = head;
    // "ident[pid]"; a bracket that holds no process ID stays part of the name.
    size_t bracket = head.rfind('[');
    unsigned long pid = 0;
    // For "login[42]" the bracket is at 5 and the length is 9, so two characters from 6 are read.
    // Testing the bracket first also keeps back() off an empty head.
    if (bracket != std::string::npos && head.back() == ']' &&
        read_number(std::string_view(head).substr(bracket + 1, head.size() - bracket - 2),
                    std::numeric_limits<pid_t>::max(), pid)) {
        out.ident = head.substr(0, bracket);
        out.pid = static_cast<pid_t>(pid);
    }
    return true;
}

bool SyslogCapture::bind(const std::string& path)
{
    fd_.reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd_.valid())
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ::unlink(path.c_str());
    // A socket file left at the path would make this fail, hence the unlink before it.
    if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return false;
    ::chmod(path.c_str(), 0666);
    return true;
}

void SyslogCapture::drain(int timeout_ms)
{
    if (!fd_.valid())
        return;
    char buf[8192];
    for (;;) {
        pollfd p{fd_.get(), POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0)
            return;
        ssize_t n = ::recv(fd_.get(), buf, sizeof buf, 0);
        if (n < 0)
            return;
        std::string d(buf, static_cast<size_t>(n));
        // Senders may end a datagram with a NUL or line feed, which would defeat exact
        // comparisons.
        while (!d.empty() && (d.back() == '\0' || d.back() == '\n'))
            d.pop_back();
        LogLine line;
        // The result is ignored because refused lines are kept too, with their raw text.
        parse_log_line(d, line);
        lines_.push_back(line);
        // Only the first poll may wait; after that the queue is just emptied.
        timeout_ms = 0;
    }
}

// The reference is to the live vector, so a later call that drains can add lines and invalidate
// references to elements.
const std::vector<LogLine>& SyslogCapture::lines()
{
    drain(0);
    return lines_;
}

std::vector<std::string> SyslogCapture::messages()
{
    std::vector<std::string> out;
    for (const auto& l : lines())
        out.push_back(l.message);
    return out;
}

bool SyslogCapture::wait_for(const std::string& message, int timeout_ms)
{
    long deadline = monotonic_ms() + timeout_ms;
    // Starts at the oldest kept line, so a message that came before the call also matches; each
    // line is compared once.
    size_t seen = 0;
    for (;;) {
        drain(0);
        for (; seen < lines_.size(); ++seen)
            if (lines_[seen].message == message)
                return true;
        long left = deadline - monotonic_ms();
        if (left <= 0)
            return false;
        drain(static_cast<int>(left > 50 ? 50 : left));
    }
}

bool SyslogCapture::wait_for_count(size_t count, int timeout_ms)
{
    long deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        drain(0);
        if (lines_.size() >= count)
            return true;
        long left = deadline - monotonic_ms();
        if (left <= 0)
            return false;
        drain(static_cast<int>(left > 50 ? 50 : left));
    }
}

void SyslogCapture::clear()
{
    // Lines still queued would otherwise turn up after the clearing.
    drain(0);
    lines_.clear();
}

}  // namespace tk
