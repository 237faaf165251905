#include "containment.h"

#include <fcntl.h>
#include <grp.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fd.h"

namespace console {

namespace {

// One byte from PID 1 to its parent and back while the ID maps are written.
struct Handshake {
    tk::Fd to_parent_read, to_parent_write, to_init_read, to_init_write;

    bool open()
    {
        int a[2], b[2];
        if (::pipe2(a, O_CLOEXEC) != 0)
            return false;
        to_parent_read.reset(a[0]);
        to_parent_write.reset(a[1]);
        if (::pipe2(b, O_CLOEXEC) != 0)
            return false;
        to_init_read.reset(b[0]);
        to_init_write.reset(b[1]);
        return true;
    }

    static bool send(const tk::Fd& fd)
    {
        char c = 1;
        ssize_t n;
        while ((n = ::write(fd.get(), &c, 1)) < 0 && errno == EINTR) {
        }
        return n == 1;
    }

    static bool receive(const tk::Fd& fd)
    {
        char c = 0;
        ssize_t n;
        while ((n = ::read(fd.get(), &c, 1)) < 0 && errno == EINTR) {
        }
        return n == 1;
    }
};

int setup_failed(const char* what)
{
    std::fprintf(stderr, "console: cannot set up the device: %s: %s\r\n", what, std::strerror(errno));
    return 1;
}

// The network of the device is its own loopback interface alone: nothing
// of the machine's (its addresses, its abstract unix sockets) is reachable.
bool bring_up_loopback()
{
    tk::Fd s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq lo{};
    std::strncpy(lo.ifr_name, "lo", sizeof lo.ifr_name - 1);
    if (!s.valid() || ::ioctl(s.get(), SIOCGIFFLAGS, &lo) != 0)
        return false;
    lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
    return ::ioctl(s.get(), SIOCSIFFLAGS, &lo) == 0;
}

// In PID 1, after the device is prepared: a user namespace of its own, in
// which it becomes the device's root once the parent has mapped the IDs.
int become_device_root(Handshake& hs)
{
    if (::unshare(CLONE_NEWUSER) != 0)
        return setup_failed("unshare user namespace");
    if (!Handshake::send(hs.to_parent_write) || !Handshake::receive(hs.to_init_read)) {
        std::fprintf(stderr, "console: cannot set up the device: its IDs were not mapped\r\n");
        return 1;
    }
    hs = Handshake{};
    // Drop the machine root's supplementary groups; then root of the device.
    if (::setgroups(0, nullptr) != 0)
        return setup_failed("setgroups");
    if (::setresgid(0, 0, 0) != 0)
        return setup_failed("setresgid");
    if (::setresuid(0, 0, 0) != 0)
        return setup_failed("setresuid");
    // The change of IDs cleared the parent-death signal; set it again. And
    // keep the device's root from reading this process's memory and
    // descriptors (it holds the caller's terminal): it was started by the
    // machine's root, so only the machine's root may look into it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::prctl(PR_SET_DUMPABLE, 0) != 0)
        return setup_failed("prctl");
    return 0;
}

// PID 1 of the device: its own mount, UTS, IPC and network namespaces
// (message queues and shared memory of the device vanish with it); prepares
// the device, becomes its root and runs `init` (every process of the device
// ends with it).
int device_init(const DeviceSetup& setup, Handshake& hs, const std::function<int()>& init)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    hs.to_parent_read.reset();
    hs.to_init_write.reset();
    // The device's own mounts, host name, IPC and network. The parent stays
    // in the machine's mount namespace, where the machine's /proc shows this
    // process for the ID maps.
    if (::unshare(CLONE_NEWNS | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWNET) != 0)
        return setup_failed("unshare");
    if (!bring_up_loopback())
        return setup_failed("loopback");
    std::string error;
    if (!prepare_device(setup, error)) {
        std::fprintf(stderr, "console: cannot set up the device: %s\r\n", error.c_str());
        return 1;
    }
    if (int failed = become_device_root(hs))
        return failed;
    return init();
}

// In the child of the caller: the memory limit, and a new PID namespace
// with the device as its PID 1, whose ID maps this process writes. Relays
// the device's exit status.
int enter_device(const DeviceSetup& setup, const MemoryLimit* memory, const std::function<int()>& init)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::string error;
    if (memory != nullptr && !memory->enter(error)) {
        std::fprintf(stderr, "console: cannot set up the device: %s\r\n", error.c_str());
        return 1;
    }
    Handshake hs;
    if (!hs.open())
        return setup_failed("pipe");
    if (::unshare(CLONE_NEWPID) != 0)
        return setup_failed("unshare");
    pid_t pid = ::fork();
    if (pid < 0)
        return setup_failed("fork");
    if (pid == 0)
        _exit(device_init(setup, hs, init));
    hs.to_parent_write.reset();
    hs.to_init_read.reset();
    // PID 1 asks once it is in its user namespace; it ends instead when the
    // device cannot be prepared.
    if (Handshake::receive(hs.to_parent_read)) {
        if (!write_id_maps(pid, setup.ids, error)) {
            std::fprintf(stderr, "console: cannot set up the device: %s\r\n", error.c_str());
            ::kill(pid, SIGKILL);
        } else if (!Handshake::send(hs.to_init_write)) {
            ::kill(pid, SIGKILL);
        }
    }
    hs = Handshake{};
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

pid_t start_device(const DeviceSetup& setup, const MemoryLimit* memory, const std::function<int()>& init)
{
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid == 0)
        _exit(enter_device(setup, memory, init));
    return pid;
}

}  // namespace console
