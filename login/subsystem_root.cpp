/*
 * Decides whether a directory may serve as the root of a second login pass. It checks the
 * directory itself, then resolves a fixed list of configuration and library directories below it,
 * one path component at a time. Each directory passed on the way must belong to root and be closed
 * to writes by group and others. A listed directory that does not exist is accepted; any other
 * failure refuses the whole root.
 */
#include "subsystem_root.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "unique_fd.h"

namespace {

// The link limit of path resolution in the kernel.
constexpr int max_links = 40;

// Mode 0755 passes and 0775 fails on the group's write bit. Anything that is not a directory, or
// cannot be examined, counts as no.
bool owned_by_root_alone(int fd)
{
    struct stat st{};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0 &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Empty components vanish, so "a//b/" adds a and b. With "security" pending, a link to "usr/lib"
// leaves usr, lib, security.
void push_components(std::deque<std::string>& pending, const std::string& path)
{
    // In front of what is still pending, in order.
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

enum class Walk { trusted, missing, refused };

// Resolves `path` below `root_fd` as the kernel would with `root_fd` as
// the root, checking every directory it passes through.
Walk walk(int root_fd, const std::string& path)
{
    std::deque<unique_fd> dirs;  // from the root down to the current one
    dirs.emplace_back(::openat(root_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dirs.back().valid())
        return Walk::refused;
    std::deque<std::string> pending;
    push_components(pending, path);
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == ".")
            continue;
        // Going up drops the last descriptor instead of asking the kernel, and at the root it
        // stays there, so no path climbs out.
        if (name == "..") {
            if (dirs.size() > 1)
                dirs.pop_back();
            continue;
        }
        // With O_PATH and O_NOFOLLOW a link is opened itself, not followed, and the checks below
        // apply to the very object that was opened.
        unique_fd next(::openat(dirs.back().get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid())
            return errno == ENOENT ? Walk::missing : Walk::refused;
        struct stat st{};
        if (::fstat(next.get(), &st) != 0)
            return Walk::refused;
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // The empty name reads the link behind the descriptor. A completely filled buffer may
            // hold a cut-off target and is refused.
            const ssize_t n = ::readlinkat(next.get(), "", target, sizeof target);
            if (++links > max_links || n <= 0 || static_cast<size_t>(n) >= sizeof target)
                return Walk::refused;
            const std::string to(target, static_cast<size_t>(n));
            // An absolute target starts again at `root_fd`; a relative one continues from the
            // directory holding the link, which is still last in `dirs`.
            if (to[0] == '/')
                dirs.resize(1);
            push_components(pending, to);
            continue;
        }
        if (!owned_by_root_alone(next.get()))
            return Walk::refused;
        dirs.push_back(std::move(next));
    }
    return Walk::trusted;
}

}  // namespace

const std::vector<std::string>& subsystem_root_trusted_dirs()
{
    static const std::vector<std::string> dirs = [] {
        std::vector<std::string> list = {"etc", "etc/pam.d"};
        std::vector<std::string> libs = {"lib", "usr/lib", "lib64", "usr/lib64"};
#ifdef LIBRARY_ARCH
        // An empty LIBRARY_ARCH would only repeat lib and usr/lib.
        if (LIBRARY_ARCH[0] != '\0') {
            libs.push_back(std::string("lib/") + LIBRARY_ARCH);
            libs.push_back(std::string("usr/lib/") + LIBRARY_ARCH);
        }
#endif
        for (const auto& lib : libs) {
            list.push_back(lib);
            list.push_back(lib + "/security");
        }
        return list;
    }();
    return dirs;
}

bool subsystem_root_is_safe(int root_fd)
{
    if (!owned_by_root_alone(root_fd))
        return false;
    for (const auto& dir : subsystem_root_trusted_dirs()) {
        // Only a refusal counts, since systems lack some of these directories, such as lib64.
        if (walk(root_fd, dir) == Walk::refused)
            return false;
    }
    return true;
}
