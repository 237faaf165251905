/*
 * Collects everything received in one transcript and searches it from consumed_, which moves past
 * each match. expect() drives the reading: it looks at what is there, then lets read_some() wait
 * for more until the deadline. connect() has to succeed first. Once the emulator closes its end
 * the socket is dropped: send() then fails, while expect() can still match text that came earlier.
 */
#include "serial_line_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "clock.h"

namespace board {

bool SerialLine::connect(const std::string& socket_path, const std::string& log_path, int timeout_ms)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit with its terminating zero, so a length equal to the array's size is
    // already too long.
    if (socket_path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);

    log_.reset(::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    const long deadline = tk::monotonic_ms() + timeout_ms;
    for (;;) {
        // Each try takes a new socket, since the state of one whose connect failed is unspecified.
        tk::Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!s.valid())
            return false;
        if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            socket_ = std::move(s);
            return true;
        }
        if (tk::monotonic_ms() >= deadline)
            return false;
        ::usleep(50 * 1000);
    }
}

bool SerialLine::read_some(int timeout_ms)
{
    pollfd p{socket_.get(), POLLIN, 0};
    int ready = ::poll(&p, 1, timeout_ms);
    // A timeout and an interrupted poll look alike here; expect() checks its own deadline and
    // calls again.
    if (ready <= 0)
        return false;
    char buffer[4096];
    ssize_t n = ::read(socket_.get(), buffer, sizeof buffer);
    if (n <= 0) {
        // The emulator has gone: nothing more will arrive.
        if (n == 0 || errno != EINTR)
            socket_.reset();
        return false;
    }
    transcript_.append(buffer, static_cast<size_t>(n));
    // A failed log write ends only the logging; the transcript goes on.
    if (log_.valid() && ::write(log_.get(), buffer, static_cast<size_t>(n)) < 0)
        log_.reset();
    return true;
}

bool SerialLine::expect(const std::string& text, int timeout_ms, std::string* before)
{
    const long deadline = tk::monotonic_ms() + timeout_ms;
    for (;;) {
        // Searching again from consumed_ finds text split over two reads. With "ab login:"
        // received and consumed_ at 0, "login:" is found at 3, `before` becomes "ab " and
        // consumed_ 9. A failed wait leaves consumed_ alone.
        size_t at = transcript_.find(text, consumed_);
        if (at != std::string::npos) {
            if (before)
                *before = transcript_.substr(consumed_, at - consumed_);
            consumed_ = at + text.size();
            return true;
        }
        long left = deadline - tk::monotonic_ms();
        if (left <= 0 || !socket_.valid())
            return false;
        read_some(static_cast<int>(left));
    }
}

bool SerialLine::send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        if (!socket_.valid())
            return false;
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
        // test. A call may take only part of the bytes, so `done` marks where the next one starts.
        ssize_t n = ::send(socket_.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string SerialLine::tail(size_t bytes) const
{
    return transcript_.size() <= bytes ? transcript_ : transcript_.substr(transcript_.size() - bytes);
}

}  // namespace board
