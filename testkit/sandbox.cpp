#include "sandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

void mount_tmpfs(const char* where, const char* mode)
{
    std::string opts = std::string("mode=") + mode;
    check(::mount("tmpfs", where, "tmpfs", 0, opts.c_str()), where);
}

// Device nodes the programs and tests open; each is bound from the machine's /dev.
const char* const kDeviceNodes[] = {"null", "zero", "full", "random", "urandom",
                                    "tty", "tty0", "tty1", "tty2", "ttyS0", "ttyS1", "console"};

void build_dev()
{
    const char* stage = "/run/.sandbox-dev";
    check(::mkdir(stage, 0755), "mkdir dev stage");
    mount_tmpfs(stage, "0755");
    for (const char* node : kDeviceNodes) {
        std::string src = std::string("/dev/") + node;
        std::string dst = std::string(stage) + "/" + node;
        struct stat st{};
        if (::stat(src.c_str(), &st) != 0)
            continue;
        int fd = ::open(dst.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            die("create node placeholder");
        ::close(fd);
        check(::mount(src.c_str(), dst.c_str(), nullptr, MS_BIND, nullptr), dst.c_str());
    }
    std::string pts = std::string(stage) + "/pts";
    check(::mkdir(pts.c_str(), 0755), "mkdir pts");
    check(::mount("devpts", pts.c_str(), "devpts", MS_NOSUID | MS_NOEXEC,
                  "newinstance,ptmxmode=0666,mode=0620,gid=5"),
          "mount devpts");
    std::string ptmx = std::string(stage) + "/ptmx";
    check(::symlink("pts/ptmx", ptmx.c_str()), "ptmx link");
    std::string shm = std::string(stage) + "/shm";
    check(::mkdir(shm.c_str(), 01777), "mkdir shm");
    mount_tmpfs(shm.c_str(), "1777");
    const char* links[][2] = {{"/proc/self/fd", "fd"},
                              {"/proc/self/fd/0", "stdin"},
                              {"/proc/self/fd/1", "stdout"},
                              {"/proc/self/fd/2", "stderr"}};
    for (auto& l : links) {
        std::string dst = std::string(stage) + "/" + l[1];
        check(::symlink(l[0], dst.c_str()), "dev link");
    }
    check(::mount(stage, "/dev", nullptr, MS_MOVE, nullptr), "move /dev");
}

void build_etc()
{
    check(::mkdir("/run/.sandbox-etc", 0700), "mkdir etc stage");
    mount_tmpfs("/run/.sandbox-etc", "0700");
    check(::mkdir("/run/.sandbox-etc/upper", 0755), "mkdir upper");
    check(::mkdir("/run/.sandbox-etc/work", 0755), "mkdir work");
    check(::mount("overlay", "/etc", "overlay", 0,
                  "lowerdir=/etc,upperdir=/run/.sandbox-etc/upper,workdir=/run/.sandbox-etc/work"),
          "overlay /etc");
}

// The project's source and build trees may live below a directory the
// sandbox covers with a fresh tmpfs (a checkout under /tmp or /home). They
// are held open before the covering mounts and bound back in afterwards, so
// tests still reach the programs and files they need.
class KeptTrees {
public:
    void hold(const char* path)
    {
        for (const auto& t : trees_)
            if (is_below(path, t.path))
                return;
        int fd = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            die(path);
        trees_.push_back({path, fd});
    }

    void restore()
    {
        for (const auto& t : trees_) {
            struct stat st{};
            if (::stat(t.path.c_str(), &st) == 0 && same_tree(t))
                continue;
            std::string dirs;
            for (size_t pos = 1; pos <= t.path.size(); ++pos) {
                if (pos != t.path.size() && t.path[pos] != '/')
                    continue;
                dirs = t.path.substr(0, pos);
                if (::mkdir(dirs.c_str(), 0755) != 0 && errno != EEXIST)
                    die(dirs.c_str());
            }
            std::string source = "/proc/self/fd/" + std::to_string(t.fd);
            check(::mount(source.c_str(), t.path.c_str(), nullptr, MS_BIND | MS_REC, nullptr),
                  t.path.c_str());
        }
    }

    ~KeptTrees()
    {
        for (const auto& t : trees_)
            ::close(t.fd);
    }

private:
    struct Tree {
        std::string path;
        int fd;
    };

    static bool is_below(const std::string& path, const std::string& dir)
    {
        return path.compare(0, dir.size(), dir) == 0 && (path.size() == dir.size() || path[dir.size()] == '/');
    }

    static bool same_tree(const Tree& t)
    {
        struct stat held{}, now{};
        return ::fstat(t.fd, &held) == 0 && ::stat(t.path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
               held.st_ino == now.st_ino;
    }

    std::vector<Tree> trees_;
};

}  // namespace

void run_sandbox_child(const std::function<void(Sandbox&)>& body, const SandboxOptions& options)
{
    // Now PID 1 of a fresh PID namespace, in private mount and UTS namespaces.
    check(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), "make / private");
    check(::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr), "mount /proc");
    check(::sethostname(options.hostname.data(), options.hostname.size()), "sethostname");
    check(::setdomainname(options.domainname.data(), options.domainname.size()), "setdomainname");
    KeptTrees kept;
    kept.hold(TK_SOURCE_DIR);
    kept.hold(TK_BUILD_DIR);
    mount_tmpfs("/run", "0755");
    mount_tmpfs("/var/log", "0755");
    mount_tmpfs("/tmp", "1777");
    // Test accounts get their home directories here, never on the machine.
    if (::access("/home", F_OK) == 0)
        mount_tmpfs("/home", "0755");
    build_etc();
    build_dev();
    kept.restore();
    check(::mkdir("/tmp/recorder", 01777), "mkdir /tmp/recorder");
    check(::chmod("/tmp/recorder", 01777), "chmod /tmp/recorder");
    // utmp and wtmp exist on a running system; tests that need them absent remove them.
    for (const char* f : {"/run/utmp", "/var/log/wtmp"}) {
        int fd = ::open(f, O_CREAT | O_WRONLY | O_CLOEXEC, 0664);
        if (fd < 0)
            die(f);
        ::close(fd);
    }

    Sandbox sb;
    if (!sb.syslog_.bind("/dev/log"))
        die("bind /dev/log");

    body(sb);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

static long monotonic_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

bool in_sandbox(const std::function<void(Sandbox&)>& body, const SandboxOptions& options)
{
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
        _exit(128 + WTERMSIG(status));
    }
    long deadline = monotonic_ms() + options.timeout_seconds * 1000L;
    int status = 0;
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
