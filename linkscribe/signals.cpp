#include "signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "trace_log.h"

namespace {

volatile sig_atomic_t stop_flag = 0;
// Both ends are set once, before the handlers are installed, and stay open
// for the life of the process.
int wakeup_read_fd = -1;
int wakeup_write_fd = -1;

bool handled_signals(sigset_t& set)
{
    return sigemptyset(&set) == 0 && sigaddset(&set, SIGTERM) == 0 && sigaddset(&set, SIGINT) == 0 &&
           sigaddset(&set, SIGUSR2) == 0 && sigaddset(&set, SIGPIPE) == 0;
}

bool set_handler(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(signal_number, &action, nullptr) == 0;
}

}  // namespace

bool block_handled_signals()
{
    sigset_t set;
    return handled_signals(set) && sigprocmask(SIG_BLOCK, &set, nullptr) == 0;
}

bool install_signal_handlers()
{
    if (wakeup_read_fd < 0) {
        int fds[2];
        // Non-blocking, so that the handler never waits on a full pipe.
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
            return false;
        wakeup_read_fd = fds[0];
        wakeup_write_fd = fds[1];
    }
    if (!set_handler(SIGTERM, stop_on_signal) || !set_handler(SIGINT, stop_on_signal) ||
        !set_handler(SIGUSR2, toggle_debug_on_signal) || !set_handler(SIGPIPE, SIG_IGN))
        return false;
    sigset_t set;
    return handled_signals(set) && sigprocmask(SIG_UNBLOCK, &set, nullptr) == 0;
}

void stop_on_signal(int)
{
    int saved_errno = errno;
    stop_flag = 1;
    if (wakeup_write_fd >= 0) {
        char byte = 1;
        // A full pipe already holds a wake-up; nothing more to do then.
        (void)!write(wakeup_write_fd, &byte, 1);
    }
    errno = saved_errno;
}

void toggle_debug_on_signal(int)
{
    debug_enabled = debug_enabled ? 0 : 1;
}

bool stop_requested()
{
    return stop_flag != 0;
}

int stop_wakeup_fd()
{
    return wakeup_read_fd;
}

void drain_stop_wakeup()
{
    char buf[64];
    while (wakeup_read_fd >= 0 && read(wakeup_read_fd, buf, sizeof buf) > 0) {
    }
}
