#include "private_root.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tk {

namespace {

// Records the first failed step with its system error.
bool step(int rc, const std::string& what, std::string& error)
{
    if (rc == 0)
        return true;
    error = what + ": " + std::strerror(errno);
    return false;
}

bool mount_tmpfs(const std::string& where, const char* mode, std::string& error)
{
    std::string opts = std::string("mode=") + mode;
    return step(::mount("tmpfs", where.c_str(), "tmpfs", 0, opts.c_str()), where, error);
}

bool create_empty(const std::string& path, mode_t mode, std::string& error)
{
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0)
        return step(-1, path, error);
    ::close(fd);
    return true;
}

// Device nodes the programs and tests open; each is bound from the machine's /dev.
const char* const kDeviceNodes[] = {"null", "zero", "full", "random", "urandom",
                                    "tty", "tty0", "tty1", "tty2", "ttyS0", "ttyS1", "console"};

bool build_dev(std::string& error)
{
    const std::string stage = "/run/.sandbox-dev";
    if (!step(::mkdir(stage.c_str(), 0755), "mkdir dev stage", error) || !mount_tmpfs(stage, "0755", error))
        return false;
    for (const char* node : kDeviceNodes) {
        std::string src = std::string("/dev/") + node;
        std::string dst = stage + "/" + node;
        struct stat st{};
        if (::stat(src.c_str(), &st) != 0)
            continue;
        if (!create_empty(dst, 0600, error) ||
            !step(::mount(src.c_str(), dst.c_str(), nullptr, MS_BIND, nullptr), dst, error))
            return false;
    }
    std::string pts = stage + "/pts";
    if (!step(::mkdir(pts.c_str(), 0755), "mkdir pts", error) ||
        !step(::mount("devpts", pts.c_str(), "devpts", MS_NOSUID | MS_NOEXEC,
                      "newinstance,ptmxmode=0666,mode=0620,gid=5"),
              "mount devpts", error) ||
        !step(::symlink("pts/ptmx", (stage + "/ptmx").c_str()), "ptmx link", error))
        return false;
    std::string shm = stage + "/shm";
    if (!step(::mkdir(shm.c_str(), 01777), "mkdir shm", error) || !mount_tmpfs(shm, "1777", error))
        return false;
    const char* links[][2] = {{"/proc/self/fd", "fd"},
                              {"/proc/self/fd/0", "stdin"},
                              {"/proc/self/fd/1", "stdout"},
                              {"/proc/self/fd/2", "stderr"}};
    for (auto& l : links)
        if (!step(::symlink(l[0], (stage + "/" + l[1]).c_str()), "dev link", error))
            return false;
    return step(::mount(stage.c_str(), "/dev", nullptr, MS_MOVE, nullptr), "move /dev", error);
}

// A writable overlay on `dir` whose changes live on a tmpfs under /run.
bool overlay_directory(const std::string& dir, const std::string& stage, std::string& error)
{
    std::string upper = stage + "/upper", work = stage + "/work";
    std::string opts = "lowerdir=" + dir + ",upperdir=" + upper + ",workdir=" + work;
    return step(::mkdir(stage.c_str(), 0700), "mkdir " + stage, error) && mount_tmpfs(stage, "0700", error) &&
           step(::mkdir(upper.c_str(), 0755), "mkdir " + upper, error) &&
           step(::mkdir(work.c_str(), 0755), "mkdir " + work, error) &&
           step(::mount("overlay", dir.c_str(), "overlay", 0, opts.c_str()), "overlay " + dir, error);
}

// The directories to keep reachable, held open while the covering mounts go
// up and bound back in where they were hidden.
class KeptTrees {
public:
    KeptTrees() = default;
    KeptTrees(const KeptTrees&) = delete;
    KeptTrees& operator=(const KeptTrees&) = delete;
    ~KeptTrees()
    {
        for (const auto& t : trees_)
            ::close(t.fd);
    }

    bool hold(const std::string& path, std::string& error)
    {
        for (const auto& t : trees_)
            if (is_below(path, t.path))
                return true;
        int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return step(-1, path, error);
        trees_.push_back({path, fd});
        return true;
    }

    bool restore(std::string& error)
    {
        for (const auto& t : trees_) {
            if (same_tree(t))
                continue;
            for (size_t pos = 1; pos <= t.path.size(); ++pos) {
                if (pos != t.path.size() && t.path[pos] != '/')
                    continue;
                std::string dir = t.path.substr(0, pos);
                if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
                    return step(-1, dir, error);
            }
            std::string source = "/proc/self/fd/" + std::to_string(t.fd);
            if (!step(::mount(source.c_str(), t.path.c_str(), nullptr, MS_BIND | MS_REC, nullptr), t.path, error))
                return false;
        }
        return true;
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

// Makes every mount below `path` read-only (in this mount namespace).
bool read_only_tree(const char* path, std::string& error)
{
    mount_attr attr{};
    attr.attr_set = MOUNT_ATTR_RDONLY;
    return step(::mount_setattr(AT_FDCWD, path, AT_RECURSIVE | AT_SYMLINK_NOFOLLOW, &attr, sizeof attr),
                std::string("read-only ") + path, error);
}

// The kernel settings of the machine, read-only over the private /proc
// (where the kernel has them).
bool read_only_kernel_settings(std::string& error)
{
    for (const char* path : {"/proc/sys", "/proc/sysrq-trigger"}) {
        if (::access(path, F_OK) != 0)
            continue;
        if (!step(::mount(path, path, nullptr, MS_BIND | MS_REC, nullptr), std::string("bind ") + path, error) ||
            !read_only_tree(path, error))
            return false;
    }
    return true;
}

}  // namespace

bool build_private_root(const PrivateRootOptions& options, std::string& error)
{
    if (!step(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), "make / private", error) ||
        (options.read_only_machine && !read_only_tree("/", error)) ||
        !step(::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr), "mount /proc", error) ||
        (options.read_only_machine && !read_only_kernel_settings(error)) ||
        !step(::sethostname(options.hostname.data(), options.hostname.size()), "sethostname", error) ||
        !step(::setdomainname(options.domainname.data(), options.domainname.size()), "setdomainname", error))
        return false;
    KeptTrees kept;
    for (const auto& path : options.keep_reachable)
        if (!kept.hold(path, error))
            return false;
    return mount_tmpfs("/run", "0755", error) && mount_tmpfs("/var/log", "0755", error) &&
           mount_tmpfs("/tmp", "1777", error) &&
           (!options.read_only_machine || ::access("/var/tmp", F_OK) != 0 || mount_tmpfs("/var/tmp", "1777", error)) &&
           // Accounts get their home directories here, never on the machine.
           (::access("/home", F_OK) != 0 || mount_tmpfs("/home", "0755", error)) &&
           overlay_directory("/etc", "/run/.sandbox-etc", error) && build_dev(error) && kept.restore(error) &&
           // utmp and wtmp exist on a running system; tests that need them absent remove them.
           create_empty("/run/utmp", 0664, error) && create_empty("/var/log/wtmp", 0664, error);
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa{}, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool bind_program(const std::string& program, const std::string& path, std::string& error)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) {
        error = path + ": not an absolute file path";
        return false;
    }
    std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    char real[PATH_MAX];
    if (::realpath(dir.c_str(), real) == nullptr)
        return step(-1, dir, error);
    std::string target = std::string(real) + (std::strcmp(real, "/") == 0 ? "" : "/") + path.substr(slash + 1);
    struct stat st{};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return step(-1, target, error);
        std::string stage = std::string("/run/.overlay") + real;
        for (size_t i = std::strlen("/run/"); i < stage.size(); ++i)
            if (stage[i] == '/')
                stage[i] = '_';
        if (!overlay_directory(real, stage, error) || !create_empty(target, 0755, error))
            return false;
    }
    if (!step(::mount(program.c_str(), target.c_str(), nullptr, MS_BIND, nullptr), "bind " + target, error))
        return false;
    if (!same_file(path, program)) {
        error = path + " does not name " + program + " after the bind mount";
        return false;
    }
    return true;
}

}  // namespace tk
