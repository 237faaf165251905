/*
 * Forks and executes programs, waits for them against a deadline, and talks to them through pipes
 * or a pseudo-terminal. Both spawn functions let exec_child prepare the child up to execve, while
 * the parent gets a Process that owns the pid until it is reaped. run() adds three pipes and a
 * poll loop; Pty collects the master's output in one growing transcript, with an offset marking
 * how far it has been consumed. A setup error in the child appears as exit code 120, not as a
 * failure of spawn.
 */
#include "process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "clock.h"
#include "files.h"

namespace tk {

namespace {

// _exit skips the atexit handlers and stdio buffers copied from the parent. Once the descriptors
// have been moved, the message lands on the child's own stderr, so run() returns it in `err`.
[[noreturn]] void child_fail(const char* what)
{
    char buf[256];
    int n = std::snprintf(buf, sizeof buf, "spawn: %s: %s\n", what, std::strerror(errno));
    if (n > 0)
        (void)!::write(2, buf, static_cast<size_t>(n));
    _exit(120);
}

void move_fd(int from, int to)
{
    // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
    // cleared by hand. This happens when descriptor 0 was closed and /dev/null opens as 0.
    if (from == to) {
        int flags = ::fcntl(from, F_GETFD);
        ::fcntl(from, F_SETFD, flags & ~FD_CLOEXEC);
        return;
    }
    if (::dup2(from, to) < 0)
        child_fail("dup2");
}

ExitStatus decode(int status)
{
    ExitStatus s;
    if (WIFEXITED(status)) {
        s.exited = true;
        s.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        s.signal = WTERMSIG(status);
    }
    return s;
}

// In the child: descriptors, credentials, environment, exec.
[[noreturn]] void exec_child(const SpawnOptions& o, int tty_fd)
{
    ::signal(SIGPIPE, SIG_DFL);
    // The signal mask, like an ignored SIGPIPE, survives fork and exec; without the reset the
    // program would start with the caller's settings.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (o.new_session && ::setsid() < 0)
        child_fail("setsid");
    if (tty_fd >= 0 && ::ioctl(tty_fd, TIOCSCTTY, 0) != 0)
        child_fail("TIOCSCTTY");
    int in = o.stdin_fd >= 0 ? o.stdin_fd : tty_fd;
    int out = o.stdout_fd >= 0 ? o.stdout_fd : tty_fd;
    int err = o.stderr_fd >= 0 ? o.stderr_fd : tty_fd;
    // Duplicate above 2 first so that the moves below cannot clobber a source.
    int fds[3] = {in, out, err};
    // With stdin_fd 5 and stdout_fd 0, moving 5 to 0 would destroy the source of stdout; its copy
    // at 10 or above survives, and closes at exec.
    for (int& f : fds)
        if (f >= 0 && f <= 2) {
            int d = ::fcntl(f, F_DUPFD_CLOEXEC, 10);
            if (d < 0)
                child_fail("dup");
            f = d;
        }
    if (fds[0] < 0) {
        fds[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fds[0] < 0)
            child_fail("/dev/null");
    }
    move_fd(fds[0], 0);
    if (fds[1] >= 0)
        move_fd(fds[1], 1);
    if (fds[2] >= 0)
        move_fd(fds[2], 2);
    if (!o.cwd.empty() && ::chdir(o.cwd.c_str()) != 0)
        child_fail("chdir");
    ::umask(o.umask);
    // Groups, then gid, then uid: once setresuid has given up root, the group calls would be
    // refused. `groups` is applied only when `gid` is set.
    if (o.gid) {
        if (::setgroups(o.groups.size(), o.groups.data()) != 0)
            child_fail("setgroups");
        if (::setresgid(*o.gid, *o.gid, *o.gid) != 0)
            child_fail("setresgid");
    }
    if (o.uid && ::setresuid(*o.uid, *o.uid, *o.uid) != 0)
        child_fail("setresuid");
    std::vector<std::string> env;
    if (o.env) {
        env = *o.env;
    } else {
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
    }
    if (!o.preload.empty()) {
        std::string pre = "LD_PRELOAD=";
        for (size_t i = 0; i < o.preload.size(); ++i)
            pre += (i ? ":" : "") + o.preload[i];
        env.push_back(pre);
    }
    // The hook runs with the new credentials, directory and descriptors in place. The environment
    // was copied above, so a setenv here does not reach the program.
    if (o.in_child)
        o.in_child();
    std::vector<char*> argv;
    for (const auto& a : o.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // execve does no PATH search: a bare name is looked up in the working directory, after the
    // chdir above.
    const std::string& path = o.path.empty() ? o.argv.at(0) : o.path;
    ::execve(path.c_str(), argv.data(), envp.data());
    child_fail(path.c_str());
}

}  // namespace

std::string describe(const ExitStatus& s)
{
    std::ostringstream os;
    if (s.timed_out)
        os << "timed out";
    else if (s.exited)
        os << "exit " << s.code;
    else if (s.signal)
        os << "signal " << s.signal << " (" << strsignal(s.signal) << ")";
    else
        os << "unknown";
    return os.str();
}

// The source's pid becomes -1 so that its destructor does not kill the child now owned here.
Process::Process(Process&& o) noexcept : pid_(std::exchange(o.pid_, -1)), status_(o.status_) {}

Process& Process::operator=(Process&& o) noexcept
{
    if (this != &o) {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = std::exchange(o.pid_, -1);
        status_ = o.status_;
    }
    return *this;
}

Process::~Process()
{
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// A finished child is reaped here and its status stored, because waitpid delivers it only once; a
// later wait() returns the stored value.
bool Process::running()
{
    if (pid_ <= 0 || status_)
        return false;
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        status_ = decode(st);
        return false;
    }
    return true;
}

// Without a process, as after a failed fork or a move, the result is a default status, which
// describe() calls "unknown". On a time-out the child is killed and reaped, so no zombie remains,
// and the stored status has only timed_out set.
ExitStatus Process::wait(int timeout_ms)
{
    if (status_)
        return *status_;
    if (pid_ <= 0)
        return {};
    long deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        int st = 0;
        pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            status_ = decode(st);
            return *status_;
        }
        if (r < 0 && errno != EINTR)
            return {};
        if (monotonic_ms() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &st, 0);
            ExitStatus s;
            s.timed_out = true;
            status_ = s;
            return s;
        }
        ::usleep(2000);
    }
}

// After reaping, the pid may belong to another process, so nothing is sent once a status is
// stored.
void Process::signal(int sig)
{
    if (pid_ > 0 && !status_)
        ::kill(pid_, sig);
}

Process spawn(const SpawnOptions& options)
{
    // fork copies unflushed stdio buffers; emptied first, they cannot be printed again by an
    // in_child hook that flushes.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid == 0)
        exec_child(options, -1);
    return Process(pid);
}

RunResult run(SpawnOptions options, const std::string& input, int timeout_ms)
{
    RunResult result;
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC))
        return result;
    // The pipes are close-on-exec, so the program keeps only the copies on 0, 1 and 2. The parent
    // closes its own copies of these ends after the spawn; otherwise reading out and err would
    // never reach end of file.
    options.stdin_fd = in[0];
    options.stdout_fd = out[1];
    options.stderr_fd = err[1];
    Process p = spawn(options);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (!input.empty())
        (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);
    long deadline = monotonic_ms() + timeout_ms;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_count = 2;
    // Ends when both streams reach end of file or at the deadline; a grandchild that still holds a
    // pipe open keeps it going until then.
    while (open_count > 0 && monotonic_ms() < deadline) {
        if (::poll(fds, 2, 50) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fds[i].fd);
                // poll ignores negative descriptors, so the finished stream drops out while the
                // other is still read.
                fds[i].fd = -1;
                --open_count;
            } else {
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0)
            ::close(f.fd);
    // With a limit of 10000 ms and both streams ended after 3000, wait() gets about 7000; past the
    // deadline it still gets 1 ms.
    long left = deadline - monotonic_ms();
    result.status = p.wait(left > 0 ? static_cast<int>(left) : 1);
    return result;
}

bool Pty::open(bool keep_slave)
{
    master_.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master_.valid() || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0)
        return false;
    char name[64];
    if (::ptsname_r(master_.get(), name, sizeof name) != 0)
        return false;
    slave_path_ = name;
    if (keep_slave) {
        slave_.reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!slave_.valid())
            return false;
    }
    return true;
}

std::string Pty::line_name() const
{
    return slave_path_.rfind("/dev/", 0) == 0 ? slave_path_.substr(5) : slave_path_;
}

Process Pty::spawn(SpawnOptions options)
{
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid == 0) {
        options.new_session = true;
        if (::setsid() < 0)
            child_fail("setsid");
        // The session exists already, and a second setsid in exec_child would fail because the
        // process is now a group leader.
        options.new_session = false;
        int tty = ::open(slave_path_.c_str(), O_RDWR);
        if (tty < 0)
            child_fail("open slave");
        exec_child(options, tty);
    }
    return Process(pid);
}

// False means a time-out as well as a hang-up or read error, so callers check the clock
// themselves.
bool Pty::read_some(int timeout_ms)
{
    pollfd p{master_.get(), POLLIN, 0};
    int r = ::poll(&p, 1, timeout_ms);
    if (r <= 0)
        return false;
    char buf[4096];
    ssize_t n = ::read(master_.get(), buf, sizeof buf);
    if (n <= 0)
        return false;
    transcript_.append(buf, static_cast<size_t>(n));
    return true;
}

// Searches everything after consumed_ before reading, so text that came earlier or in pieces is
// found. With "login: " unread, expecting "login:" advances consumed_ by 6 and leaves the blank.
// On a time-out consumed_ stays put.
bool Pty::expect(const std::string& text, int timeout_ms)
{
    long deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        size_t at = transcript_.find(text, consumed_);
        if (at != std::string::npos) {
            consumed_ = at + text.size();
            return true;
        }
        long left = deadline - monotonic_ms();
        if (left <= 0)
            return false;
        if (!read_some(static_cast<int>(left)))
            if (monotonic_ms() >= deadline)
                return false;
    }
}

bool Pty::send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Returns only what arrives during this call but marks the whole transcript consumed, so a later
// expect() skips older unread text too. The limit is checked between reads of up to 4096 bytes, so
// a `max` of 100 can still return 4096.
std::string Pty::read_for(int timeout_ms, size_t max)
{
    size_t start = transcript_.size();
    long deadline = monotonic_ms() + timeout_ms;
    while (transcript_.size() - start < max) {
        long left = deadline - monotonic_ms();
        if (left <= 0)
            break;
        read_some(static_cast<int>(left));
    }
    consumed_ = transcript_.size();
    return transcript_.substr(start);
}

std::string install_setuid_copy(const std::string& program, const std::string& name)
{
    const char* dir = "/run/setuid";
    struct stat st{};
    if (::stat(dir, &st) != 0) {
        if (::mkdir(dir, 0755) != 0 || ::mount("tmpfs", dir, "tmpfs", 0, "mode=0755") != 0)
            return "";
    }
    std::string base = name.empty() ? program.substr(program.rfind('/') + 1) : name;
    std::string dst = std::string(dir) + "/" + base;
    if (!copy_file(program, dst, 0755))
        return "";
    // The mode comes after the owner because changing the owner of an executable clears its
    // set-user-ID bit.
    if (::chown(dst.c_str(), 0, 0) != 0 || ::chmod(dst.c_str(), 04755) != 0)
        return "";
    return dst;
}

}  // namespace tk
