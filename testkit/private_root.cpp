/*
 * Gives the current mount namespace its own /proc, /dev and temporary directories and a writable
 * overlay on /etc. It creates no namespace itself, so the caller must have entered one first.
 * build_private_root depends on its order, since later stages stand on the tmpfs at /run.
 * shift_private_ownership then moves the files of these mounts to other IDs, and bind_program puts
 * a program at a path. A failed step ends the call with its reason in `error` and leaves earlier
 * mounts in place.
 */
#include "private_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tk {

namespace {

// Records the first failed step with its system error.
bool step(int rc, const std::string& what, std::string& error)
{
    // Callers whose system call returns a descriptor or a pointer pass -1 here while errno still
    // holds the cause.
    if (rc == 0)
        return true;
    error = what + ": " + std::strerror(errno);
    return false;
}

// `size` as tmpfs takes it ("64m"); empty for the kernel's default (half of memory).
bool mount_tmpfs(const std::string& where, const char* mode, const std::string& size, std::string& error)
{
    // Mode "0755" with size "64m" gives "mode=0755,size=64m".
    std::string opts = std::string("mode=") + mode + (size.empty() ? "" : ",size=" + size);
    return step(::mount("tmpfs", where.c_str(), "tmpfs", 0, opts.c_str()), where, error);
}

bool create_empty(const std::string& path, mode_t mode, std::string& error)
{
    // Without O_EXCL or O_TRUNC an existing file passes with its content and mode unchanged. The
    // bind mounts of files need such a file as their target.
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0)
        return step(-1, path, error);
    ::close(fd);
    return true;
}

// Device nodes the programs and tests open; each is bound from the machine's /dev.
const char* const kDeviceNodes[] = {"null", "zero", "full", "random", "urandom",
                                    "tty", "tty0", "tty1", "tty2", "ttyS0", "ttyS1", "console"};

// Puts the new /dev together on a stage and moves it into place last, because the nodes are bound
// from the machine's /dev, which the move hides.
bool build_dev(gid_t tty_gid, const std::string& size, std::string& error)
{
    const std::string stage = "/run/.sandbox-dev";
    if (!step(::mkdir(stage.c_str(), 0755), "mkdir dev stage", error) || !mount_tmpfs(stage, "0755", size, error))
        return false;
    for (const char* node : kDeviceNodes) {
        std::string src = std::string("/dev/") + node;
        std::string dst = stage + "/" + node;
        struct stat st{};
        // A node that the machine lacks is left out and is no error.
        if (::stat(src.c_str(), &st) != 0)
            continue;
        if (!create_empty(dst, 0600, error) ||
            !step(::mount(src.c_str(), dst.c_str(), nullptr, MS_BIND, nullptr), dst, error))
            return false;
    }
    std::string pts = stage + "/pts";
    // newinstance gives the sandbox pty numbers of its own. The ptmx link makes an open of
    // /dev/ptmx reach this instance, and ptmxmode lets every user open it.
    if (!step(::mkdir(pts.c_str(), 0755), "mkdir pts", error) ||
        !step(::mount("devpts", pts.c_str(), "devpts", MS_NOSUID | MS_NOEXEC,
                      ("newinstance,ptmxmode=0666,mode=0620,gid=" + std::to_string(tty_gid)).c_str()),
              "mount devpts", error) ||
        !step(::symlink("pts/ptmx", (stage + "/ptmx").c_str()), "ptmx link", error))
        return false;
    std::string shm = stage + "/shm";
    if (!step(::mkdir(shm.c_str(), 01777), "mkdir shm", error) || !mount_tmpfs(shm, "1777", size, error))
        return false;
    const char* links[][2] = {{"/proc/self/fd", "fd"},
                              {"/proc/self/fd/0", "stdin"},
                              {"/proc/self/fd/1", "stdout"},
                              {"/proc/self/fd/2", "stderr"}};
    for (auto& l : links)
        if (!step(::symlink(l[0], (stage + "/" + l[1]).c_str()), "dev link", error))
            return false;
    // The move takes the mounts below the stage along: the bound nodes, pts and shm.
    return step(::mount(stage.c_str(), "/dev", nullptr, MS_MOVE, nullptr), "move /dev", error);
}

struct PrivateTmpfs {
    std::string path;
    const char* mode;
};

// The private tmpfs mounts of the root besides those of /dev, in the order
// they are mounted.
std::vector<PrivateTmpfs> private_tmpfs(const PrivateRootOptions& options)
{
    // build_private_root mounts this list and shift_private_ownership walks it again, so both must
    // be given the same options.
    std::vector<PrivateTmpfs> out = {{"/run", "0755"}, {"/var/log", "0755"}, {"/tmp", "1777"}};
    // With the machine read-only, /var/tmp could not be written unless it is covered. A directory
    // that does not exist is skipped, because a mount needs one to stand on.
    if (options.read_only_machine && ::access("/var/tmp", F_OK) == 0)
        out.push_back({"/var/tmp", "1777"});
    // Accounts get their home directories here, never on the machine.
    if (::access("/home", F_OK) == 0)
        out.push_back({"/home", "0755"});
    return out;
}

// Used again by shift_private_ownership, which reads the upper layer here to learn which files of
// /etc were changed.
const char etc_stage[] = "/run/.sandbox-etc";

// A writable overlay on `dir` whose changes live on a tmpfs under /run.
bool overlay_directory(const std::string& dir, const std::string& stage, const std::string& size, std::string& error)
{
    // overlayfs wants the upper and work directories on one file system, so both are made on the
    // same new tmpfs. The stage's mode 0700 keeps other users away from the raw layers.
    std::string upper = stage + "/upper", work = stage + "/work";
    std::string opts = "lowerdir=" + dir + ",upperdir=" + upper + ",workdir=" + work;
    return step(::mkdir(stage.c_str(), 0700), "mkdir " + stage, error) && mount_tmpfs(stage, "0700", size, error) &&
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
        // A path at or below one already held needs no descriptor, since the recursive bind in
        // restore brings it back too. Only earlier paths are compared, so a parent given after its
        // child gets an entry of its own.
        for (const auto& t : trees_)
            if (is_below(path, t.path))
                return true;
        // The descriptor keeps pointing at the directory after a tmpfs has covered its path.
        // O_PATH is enough to use it as a mount source.
        int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return step(-1, path, error);
        trees_.push_back({path, fd});
        return true;
    }

    bool restore(std::string& error)
    {
        for (const auto& t : trees_) {
            // A path that no mount has covered still leads to the held directory and needs no
            // bind.
            if (same_tree(t))
                continue;
            // The covering tmpfs starts empty, so the directories of the path are made again on
            // it: for /home/a/src these are /home, /home/a and /home/a/src.
            for (size_t pos = 1; pos <= t.path.size(); ++pos) {
                if (pos != t.path.size() && t.path[pos] != '/')
                    continue;
                std::string dir = t.path.substr(0, pos);
                if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
                    return step(-1, dir, error);
            }
            // The path now leads to the new, empty directory, so the held one is reached through
            // its descriptor's link in /proc. The private /proc must therefore be mounted by now.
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
        // The test for a slash keeps /home/ab from counting as below /home/a. `dir` is expected
        // without a slash at its end.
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
    // AT_RECURSIVE reaches the mounts that exist at this moment. Those made later stay writable,
    // which the private tmpfs mounts rely on.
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
        // The read-only attribute belongs to a mount, so the path is first bound onto itself to
        // become one. The rest of /proc is left as it is.
        if (!step(::mount(path, path, nullptr, MS_BIND | MS_REC, nullptr), std::string("bind ") + path, error) ||
            !read_only_tree(path, error))
            return false;
    }
    return true;
}

}  // namespace

bool build_private_root(const PrivateRootOptions& options, std::string& error)
{
    // Private propagation comes first so that no later mount reaches another namespace. The
    // machine is made read-only before the new mounts go up, since these must stay writable; the
    // settings in the new /proc are locked separately.
    if (!step(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), "make / private", error) ||
        (options.read_only_machine && !read_only_tree("/", error)) ||
        !step(::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr), "mount /proc", error) ||
        (options.read_only_machine && !read_only_kernel_settings(error)) ||
        !step(::sethostname(options.hostname.data(), options.hostname.size()), "sethostname", error) ||
        !step(::setdomainname(options.domainname.data(), options.domainname.size()), "setdomainname", error))
        return false;
    // The trees must be held before the tmpfs mounts hide them. The object closes its descriptors
    // on every return.
    KeptTrees kept;
    for (const auto& path : options.keep_reachable)
        if (!kept.hold(path, error))
            return false;
    for (const auto& t : private_tmpfs(options))
        if (!mount_tmpfs(t.path, t.mode, options.tmpfs_size, error))
            return false;
    // /etc and /dev are staged below /run, so its tmpfs has to be there already. The kept trees
    // come back only after the last mount that could cover them.
    return overlay_directory("/etc", etc_stage, options.tmpfs_size, error) &&
           build_dev(options.tty_gid, options.tmpfs_size, error) && kept.restore(error) &&
           // utmp and wtmp exist on a running system; tests that need them absent remove them.
           create_empty("/run/utmp", 0664, error) && create_empty("/var/log/wtmp", 0664, error);
}

namespace {

// Gives files to the IDs a fixed offset higher, leaving mount points alone.
class OwnerShift {
public:
    // `error` is kept as a reference and must outlive the object.
    OwnerShift(uid_t uid_offset, gid_t gid_offset, unsigned id_count, std::string& error)
        : uid_offset_(uid_offset), gid_offset_(gid_offset), id_count_(id_count), error_(error)
    {
    }

    // Every file of the tmpfs mounted at `root`, the root included.
    bool tmpfs_tree(const std::string& root)
    {
        struct statfs fs{};
        if (!step(::statfs(root.c_str(), &fs), root, error_))
            return false;
        // On any other file system the walk would change the owners of the machine's own files, so
        // a missing private mount ends it here.
        if (fs.f_type != TMPFS_MAGIC)
            return fail(root + ": not a private tmpfs");
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return step(-1, root, error_);
        struct stat st{};
        // The root is shifted through its descriptor, and its device number tells the walk which
        // file system to stay on.
        bool ok = step(::fstat(fd, &st), root, error_) && shift(fd, "", st, root) && walk(fd, st.st_dev, root);
        ::close(fd);
        return ok;
    }

    // What was written into the overlay mounted at `merged` (whose upper
    // layer is `upper`), changed through the overlay itself.
    bool overlay_changes(const std::string& merged, const std::string& upper)
    {
        struct stat st{};
        if (!step(::lstat(merged.c_str(), &st), merged, error_) || !shift(AT_FDCWD, merged.c_str(), st, merged))
            return false;
        // Only names present in the upper layer are visited: a chown of any other file would make
        // the overlay copy it up from the machine's directory.
        return overlay_walk(merged, upper);
    }

private:
    bool fail(const std::string& what)
    {
        error_ = what;
        return false;
    }

    // `name` relative to `dirfd` ("" for the directory itself).
    bool shift(int dirfd, const char* name, const struct stat& st, const std::string& path)
    {
        // Also refuses a second run when the offset is at least id_count_. With an offset of
        // 100000 and a count of 65536, user 1000 becomes 101000, which a second run finds out of
        // range.
        if (st.st_uid >= id_count_ || st.st_gid >= id_count_)
            return fail(path + ": owner " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) +
                        " outside the IDs to shift");
        // AT_EMPTY_PATH lets an empty name stand for dirfd itself, and AT_SYMLINK_NOFOLLOW changes
        // a link instead of its target.
        int flags = AT_SYMLINK_NOFOLLOW | (*name == '\0' ? AT_EMPTY_PATH : 0);
        if (!step(::fchownat(dirfd, name, st.st_uid + uid_offset_, st.st_gid + gid_offset_, flags),
                  "chown " + path, error_))
            return false;
        // A change of owner clears the set-ID bits of a file: keep its mode.
        if (S_ISREG(st.st_mode) && (st.st_mode & (S_ISUID | S_ISGID)) != 0)
            return step(::fchmodat(dirfd, *name == '\0' ? "." : name, st.st_mode & 07777, 0), "chmod " + path,
                        error_);
        return true;
    }

    // A device number does not show every mount: a directory bound from the same tmpfs has the
    // same st_dev. The mount-root attribute tells it apart.
    static bool mount_root(int dirfd, const char* name, bool& is_root, std::string& error, const std::string& path)
    {
        struct statx sx{};
        if (!step(::statx(dirfd, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx), path, error))
            return false;
        // The mask says whether the kernel reports the attribute at all. Without that a cleared
        // bit proves nothing, so the walk fails instead of entering a mount.
        if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0) {
            error = path + ": the kernel does not tell mount points";
            return false;
        }
        is_root = (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        return true;
    }

    bool walk(int dirfd, dev_t dev, const std::string& path)
    {
        // closedir closes the descriptor given to fdopendir, so it gets a duplicate and dirfd
        // stays open for the calls below and for the caller. The two share one read position,
        // hence the rewind.
        int fd = ::dup(dirfd);
        DIR* d = fd < 0 ? nullptr : ::fdopendir(fd);
        if (d == nullptr) {
            if (fd >= 0)
                ::close(fd);
            return step(-1, path, error_);
        }
        ::rewinddir(d);
        bool ok = true;
        // Subdirectories are entered after the stream is closed, so the recursion keeps one
        // descriptor open per level, not two.
        std::vector<std::string> subdirs;
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            const std::string sub = path + "/" + e->d_name;
            struct stat st{};
            bool is_root = false;
            ok = step(::fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW), sub, error_) &&
                 mount_root(dirfd, e->d_name, is_root, error_, sub);
            if (!ok)
                break;
            if (is_root || st.st_dev != dev)
                continue;  // another mount: a bound device node or program, or another tmpfs
            if (!(ok = shift(dirfd, e->d_name, st, sub)))
                break;
            if (S_ISDIR(st.st_mode))
                subdirs.push_back(e->d_name);
        }
        ::closedir(d);
        for (size_t i = 0; ok && i < subdirs.size(); ++i) {
            const std::string sub = path + "/" + subdirs[i];
            // The flags make the open fail if the name is a link or no longer a directory.
            int child = ::openat(dirfd, subdirs[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ok = child >= 0 ? walk(child, dev, sub) : step(-1, sub, error_);
            if (child >= 0)
                ::close(child);
        }
        return ok;
    }

    bool overlay_walk(const std::string& merged, const std::string& upper)
    {
        DIR* d = ::opendir(upper.c_str());
        if (d == nullptr)
            return step(-1, upper, error_);
        bool ok = true;
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        ::closedir(d);
        for (const auto& name : names) {
            const std::string path = merged + "/" + name;
            struct stat st{};
            bool is_root = false;
            // The overlay records a removal as an entry in the upper layer that the merged
            // directory does not show, so ENOENT is expected here.
            if (::lstat(path.c_str(), &st) != 0) {
                if (errno == ENOENT)
                    continue;  // a file removed from the overlay
                return step(-1, path, error_);
            }
            if (!mount_root(AT_FDCWD, path.c_str(), is_root, error_, path))
                return false;
            if (is_root)
                continue;
            if (!shift(AT_FDCWD, path.c_str(), st, path))
                return false;
            struct stat in_upper{};
            const std::string upper_path = upper + "/" + name;
            // A changed file has its parent directories in the upper layer as well, so following
            // the directories found there reaches each change. One that exists only in the lower
            // layer is not entered.
            if (S_ISDIR(st.st_mode) && ::lstat(upper_path.c_str(), &in_upper) == 0 && S_ISDIR(in_upper.st_mode) &&
                !(ok = overlay_walk(path, upper_path)))
                break;
        }
        return ok;
    }

    uid_t uid_offset_;
    gid_t gid_offset_;
    unsigned id_count_;
    std::string& error_;
};

}  // namespace

bool shift_private_ownership(const PrivateRootOptions& options, uid_t uid_offset, gid_t gid_offset,
                             unsigned id_count, std::string& error)
{
    // Files created after this call keep the IDs of their creator, so it belongs after the setup
    // of the private files.
    OwnerShift shift(uid_offset, gid_offset, id_count, error);
    for (const auto& t : private_tmpfs(options))
        if (!shift.tmpfs_tree(t.path))
            return false;
    // /dev/shm is a mount of its own, which the walk of /dev passes over, so it is walked
    // separately. The walk of /run likewise passes over the stage of the /etc overlay, whose files
    // are shifted through /etc.
    return shift.tmpfs_tree("/dev") && shift.tmpfs_tree("/dev/shm") &&
           shift.overlay_changes("/etc", std::string(etc_stage) + "/upper");
}

bool same_file(const std::string& a, const std::string& b)
{
    // stat follows links, so a link and its target count as the same file. If either name cannot
    // be read the answer is false.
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
    // Resolves links in the directory part, so the mount is made at the real place: where /bin
    // links to usr/bin, /bin/login becomes /usr/bin/login. The test for "/" below avoids a double
    // slash.
    if (::realpath(dir.c_str(), real) == nullptr)
        return step(-1, dir, error);
    std::string target = std::string(real) + (std::strcmp(real, "/") == 0 ? "" : "/") + path.substr(slash + 1);
    struct stat st{};
    // lstat also counts a link as present; the bind mount then follows it to the file it names.
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return step(-1, target, error);
        // A bind mount needs an existing target, so the directory gets an overlay and the empty
        // file lands on its tmpfs, not on the machine. The stage is a single name below /run: for
        // /usr/local/bin it is /run/.overlay_usr_local_bin.
        std::string stage = std::string("/run/.overlay") + real;
        for (size_t i = std::strlen("/run/"); i < stage.size(); ++i)
            if (stage[i] == '/')
                stage[i] = '_';
        if (!overlay_directory(real, stage, "", error) || !create_empty(target, 0755, error))
            return false;
    }
    if (!step(::mount(program.c_str(), target.c_str(), nullptr, MS_BIND, nullptr), "bind " + target, error))
        return false;
    // Checks the path as it was given, since the mount was made at the resolved one.
    if (!same_file(path, program)) {
        error = path + " does not name " + program + " after the bind mount";
        return false;
    }
    return true;
}

}  // namespace tk
