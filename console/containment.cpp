#include "containment.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace console {

namespace {

// PID 1 of the device: prepares it and runs `init` (every process of the
// device ends with it).
int device_init(const DeviceSetup& setup, const std::function<int()>& init)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::string error;
    if (!prepare_device(setup.sources, setup.account, error)) {
        std::fprintf(stderr, "console: cannot set up the device: %s\r\n", error.c_str());
        return 1;
    }
    return init();
}

// In the child of the caller: the new namespaces, and the device as PID 1
// of the new PID namespace. Relays the device's exit status.
int enter_device(const DeviceSetup& setup, const std::function<int()>& init)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // IPC too: message queues and shared memory of the device vanish with it.
    if (::unshare(CLONE_NEWNS | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWPID) != 0) {
        std::fprintf(stderr, "console: unshare: %s\r\n", std::strerror(errno));
        return 1;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        std::fprintf(stderr, "console: fork: %s\r\n", std::strerror(errno));
        return 1;
    }
    if (pid == 0)
        _exit(device_init(setup, init));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

pid_t start_device(const DeviceSetup& setup, const std::function<int()>& init)
{
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid == 0)
        _exit(enter_device(setup, init));
    return pid;
}

}  // namespace console
