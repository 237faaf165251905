/*
 * Runs a callback as PID 1 of new namespaces and turns its exit status into a pass or a test
 * failure in the caller. in_sandbox forks an outer child, which unshares and forks again, since a
 * new PID namespace takes in only children made afterwards. The inner child builds the private
 * root, binds the log socket and then runs the body. The result travels back through both
 * processes as an exit status: 0 for a pass, 1 for failed assertions, 3 for a failed setup.
 */
#include "sandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "clock.h"
#include "private_root.h"

#ifndef TK_BUILD_DIR
#error "TK_BUILD_DIR must name the build directory"
#endif
#ifndef TK_SOURCE_DIR
#error "TK_SOURCE_DIR must name the source directory"
#endif
#ifndef TK_KIT_DIR
#error "TK_KIT_DIR must name the kit's build directory"
#endif

namespace tk {

bool running_as_root()
{
    return ::geteuid() == 0;
}

std::string built_program(const std::string& name)
{
    return std::string(TK_BUILD_DIR) + "/bin/" + name;
}

std::string built_library(const std::string& name)
{
    return std::string(TK_BUILD_DIR) + "/lib/" + name;
}

std::string kit_program(const std::string& name)
{
    return std::string(TK_KIT_DIR) + "/" + name;
}

namespace {

// Reports errno, so it has to directly follow the failed call. _exit keeps the forked child from
// running the exit handlers it inherited from the test process.
[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "sandbox setup: %s: %s\n", what, std::strerror(errno));
    std::fflush(stderr);
    _exit(3);
}

void check(int rc, const char* what)
{
    if (rc != 0)
        die(what);
}

}  // namespace

void run_sandbox_child(const std::function<void(Sandbox&)>& body, const SandboxOptions& options)
{
    // Now PID 1 of a fresh PID namespace, in private mount and UTS namespaces.
    PrivateRootOptions root;
    root.hostname = options.hostname;
    root.domainname = options.domainname;
    root.keep_reachable = {TK_SOURCE_DIR, TK_BUILD_DIR};
    std::string error;
    if (!build_private_root(root, error)) {
        std::fprintf(stderr, "sandbox setup: %s\n", error.c_str());
        std::fflush(stderr);
        _exit(3);
    }
    check(::mkdir("/tmp/recorder", 01777), "mkdir /tmp/recorder");
    // The umask may have cut the mode given to mkdir; recorders running as other users need the
    // full one to create their files.
    check(::chmod("/tmp/recorder", 01777), "chmod /tmp/recorder");

    Sandbox sb;
    if (!sb.syslog_.bind("/dev/log"))
        die("bind /dev/log");

    body(sb);
    std::fflush(stdout);
    std::fflush(stderr);
    // The failed assertions are known only to this process's copy of the test state, so the status
    // has to carry them to the parent.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

bool in_sandbox(const std::function<void(Sandbox&)>& body, const SandboxOptions& options)
{
    // Text still buffered here would be copied by fork and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t outer = ::fork();
    if (outer < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return false;
    }
    if (outer == 0) {
        // The outer child only creates the namespaces and relays the status of PID 1.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::unshare(CLONE_NEWNS | CLONE_NEWUTS | CLONE_NEWPID) != 0)
            die("unshare");
        pid_t init = ::fork();
        if (init < 0)
            die("fork");
        if (init == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            run_sandbox_child(body, options);
        }
        int status = 0;
        while (::waitpid(init, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status))
            _exit(WEXITSTATUS(status));
        // A body killed by a signal gives 128 plus its number, such as 137 for SIGKILL, distinct
        // from the setup status 3.
        _exit(128 + WTERMSIG(status));
    }
    long deadline = monotonic_ms() + options.timeout_seconds * 1000L;
    int status = 0;
    // Polls instead of blocking so that the deadline can act. Killing the outer child also ends
    // PID 1 through its parent-death signal, and the kernel then kills the rest of that PID
    // namespace.
    for (;;) {
        pid_t r = ::waitpid(outer, &status, WNOHANG);
        if (r == outer)
            break;
        if (monotonic_ms() > deadline) {
            ::kill(outer, SIGKILL);
            ::waitpid(outer, &status, 0);
            ADD_FAILURE() << "sandboxed body timed out after " << options.timeout_seconds << " s";
            return false;
        }
        ::usleep(10000);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        ADD_FAILURE() << "sandbox could not be set up (see the message above)";
    else
        ADD_FAILURE() << "sandboxed body failed (status " << status << "; its messages are above)";
    return false;
}

}  // namespace tk
