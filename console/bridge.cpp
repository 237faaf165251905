/*
 * Runs a single poll loop between the caller's terminal and the pty master. Each round first
 * applies a pending window change, then moves output, then keys. The signal handler only sets a
 * flag, so the resizing itself happens in the loop. Once the session has ended, output still
 * waiting in the pty is drained before the status is collected.
 */
#include "bridge.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace console {

namespace {

volatile sig_atomic_t window_changed = 0;

void on_window_change(int)
{
    window_changed = 1;
}

void copy_window_size(int master)
{
    // Without a terminal on descriptor 0, or with one reporting zero rows, the line keeps the size
    // it has.
    winsize ws{};
    if (::ioctl(0, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0)
        ::ioctl(master, TIOCSWINSZ, &ws);
}

bool write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Moves what is waiting on `from` to `to`; false at the end of input.
bool pass(int from, int to)
{
    char buf[4096];
    ssize_t n = ::read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
        return true;
    return n > 0 && write_all(to, buf, static_cast<size_t>(n));
}

}  // namespace

RawTerminal::RawTerminal(int fd) : fd_(fd)
{
    if (::tcgetattr(fd_, &saved_) != 0)
        return;
    termios raw = saved_;
    ::cfmakeraw(&raw);
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &raw) == 0;
}

RawTerminal::~RawTerminal()
{
    if (active_)
        ::tcsetattr(fd_, TCSAFLUSH, &saved_);
}

tk::ExitStatus bridge(int master, tk::Process& session)
{
    struct sigaction sa{};
    sa.sa_handler = on_window_change;
    ::sigaction(SIGWINCH, &sa, nullptr);
    copy_window_size(master);
    bool keys_open = true;
    while (session.running()) {
        if (window_changed) {
            // Cleared before the copy, so that a change arriving during it is handled next round.
            window_changed = 0;
            copy_window_size(master);
        }
        // poll ignores a negative descriptor; the 100 ms limit has session.running() checked even
        // on a silent line.
        pollfd fds[2] = {{master, POLLIN, 0}, {keys_open ? 0 : -1, POLLIN, 0}};
        if (::poll(fds, 2, 100) <= 0)
            continue;
        if (fds[0].revents & POLLIN)
            pass(master, 1);
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buf[4096];
            ssize_t n = ::read(0, buf, sizeof buf);
            if (n <= 0 && !(n < 0 && errno == EINTR)) {
                // End of input stays readable and would make every later poll return at once;
                // output goes on.
                keys_open = false;
                continue;
            }
            // The escape key counts anywhere in the chunk, and keys read along with it are
            // dropped.
            if (n > 0 && std::memchr(buf, escape_key, static_cast<size_t>(n)) != nullptr) {
                session.signal(SIGKILL);
                tk::ExitStatus st = session.wait(2000);
                st.timed_out = true;
                return st;
            }
            if (n > 0)
                write_all(master, buf, static_cast<size_t>(n));
        }
    }
    // What the session wrote last.
    pollfd last{master, POLLIN, 0};
    // Ends after 50 ms of silence or when the read or write fails.
    while (::poll(&last, 1, 50) > 0 && (last.revents & POLLIN) && pass(master, 1)) {
    }
    return session.wait(1000);
}

}  // namespace console
