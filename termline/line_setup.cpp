#include "line_setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "error.h"
#include "messages.h"

namespace termline {

namespace {

// Opens `line` (relative to /dev) as descriptor 0, which must be free.
void open_as_stdin(const std::string& line)
{
    errno = 0;
    // Not O_NOCTTY: the line becomes the controlling terminal of this session.
    int fd = ::open(line.c_str(), O_RDWR | O_NONBLOCK);
    if (fd != 0)
        error(tr("/dev/%s: cannot open as standard input: %m"), line);
}

// Cuts off every other open descriptor of the line, whoever holds it (a
// job of the line's former user that outlived its session would otherwise
// read the next user's name and password, or write a fake prompt): the
// line is hung up and opened afresh as descriptor 0. The hang-up also
// signals this session and disowns its terminal, so SIGHUP is ignored
// meanwhile and the new open makes the line the controlling terminal again.
void revoke_line(const std::string& line)
{
    struct sigaction ignore = {};
    struct sigaction saved = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    (void)::sigaction(SIGHUP, &ignore, &saved);
    (void)::vhangup();
    (void)::sigaction(SIGHUP, &saved, nullptr);

    ::close(0);
    ::close(1);
    ::close(2);
    open_as_stdin(line);
}

}  // namespace

void open_line(const std::string& line, termios& settings)
{
    ::close(1);
    ::close(2);
    errno = 0;

    const bool by_name = line != "-";
    if (!by_name) {
        int flags = ::fcntl(0, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) != O_RDWR)
            error(tr("%s: not open for read/write"), line);
    } else {
        if (::chdir("/dev") != 0)
            error(tr("/dev: chdir() failed: %m"));
        struct stat st;
        if (::stat(line.c_str(), &st) != 0)
            error("/dev/%s: %m", line);
        if (!S_ISCHR(st.st_mode))
            error(tr("/dev/%s: not a character device"), line);
        ::close(0);
        open_as_stdin(line);
    }

    if (::dup(0) != 1 || ::dup(0) != 2)
        error(tr("%s: dup problem: %m"), line);

    if (::tcgetattr(0, &settings) != 0)
        error("%s: tcgetattr: %m", line);

    if (by_name) {
        // Nobody but root may use the line until the login program hands it
        // on. Changed through the open descriptor, so it is the file just
        // checked and opened, not whatever the name leads to now.
        (void)!::fchown(0, 0, 0);
        (void)!::fchmod(0, 0600);
        // Only now, with the line root's alone, can nobody open it again
        // after the hang-up.
        revoke_line(line);
        if (::dup(0) != 1 || ::dup(0) != 2)
            error(tr("%s: dup problem: %m"), line);
    }
    errno = 0;
}

void init_line_modes(termios& settings, speed_t speed, const line_options& options)
{
    ::tcflush(0, TCIOFLUSH);

    settings.c_cflag = CS8 | HUPCL | CREAD;
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    if (options.has(OPT_LOCAL_LINE))
        settings.c_cflag |= CLOCAL;

    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    settings.c_iflag = 0;
    settings.c_oflag = 0;
    settings.c_lflag = 0;
    settings.c_line = 0;
    if (options.has(OPT_HW_FLOW))
        settings.c_cflag |= CRTSCTS;

    (void)::tcsetattr(0, TCSANOW, &settings);

    int flags = ::fcntl(0, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(0, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace termline
