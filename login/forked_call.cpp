/*
 * Forks a child whose output streams are memory files, then returns its status and both texts.
 * Unlike a pipe, such a file cannot fill up and block the child while the parent waits.
 */
#include "forked_call.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace {

// The child's writes moved the file offset it shares with the parent, so reading starts with a
// rewind.
std::string read_all(int fd)
{
    std::string text;
    char buf[4096];
    ssize_t n = 0;
    ::lseek(fd, 0, SEEK_SET);
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    return text;
}

}  // namespace

forked_result run_forked(const std::function<int()>& body, int stdin_fd, int timeout_ms)
{
    forked_result result;
    tk::Fd out(::memfd_create("forked-out", MFD_CLOEXEC));
    tk::Fd err(::memfd_create("forked-err", MFD_CLOEXEC));
    if (!out.valid() || !err.valid())
        return result;
    // Text still buffered here would be copied by the fork and turn up in the captured output too.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if ((stdin_fd >= 0 && ::dup2(stdin_fd, 0) < 0) || ::dup2(out.get(), 1) < 0 ||
            ::dup2(err.get(), 2) < 0)
            _exit(120);
        const int status = body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
    tk::Process child(pid);
    result.status = child.wait(timeout_ms);
    result.out = read_all(out.get());
    result.err = read_all(err.get());
    return result;
}

bool write_login_defs(const std::string& content)
{
    return tk::write_file("/etc/login.defs", content);
}
