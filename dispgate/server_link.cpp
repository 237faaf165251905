#include "server_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The longest target accepted. One more byte is read so that a longer target
// is refused instead of being cut to a different path.
constexpr size_t kTargetMax = 1024;

constexpr const char* kWrapperPaths[] = {"/usr/bin/X11/X", "/usr/X11R6/bin/X", "/usr/bin/X"};

// The link leads, through any number of links, to the very file this
// process runs: the launcher under another name (the package installs it
// as /usr/bin/Dispgate), which would only start itself again and again.
bool leads_to_this_program()
{
    struct stat server {}, self {};
    if (stat(kServerLink, &server) != 0 || stat("/proc/self/exe", &self) != 0)
        return false;  // a dangling link is refused by the next check
    return server.st_dev == self.st_dev && server.st_ino == self.st_ino;
}

}  // namespace

bool points_back_to_wrapper(const std::string& target)
{
    for (const char* path : kWrapperPaths)
        if (target == path)
            return true;
    return false;
}

std::string server_path(const std::string& target)
{
    if (!target.empty() && target[0] == '/')
        return target;
    return std::string(kServerDir) + "/" + target;
}

bool read_server_link(std::string& server_target)
{
    struct stat st {};
    if (lstat(kServerLink, &st) != 0) {
        std::fprintf(stderr, "X: cannot stat %s (%s), aborting.\n", kServerLink, std::strerror(errno));
        return false;
    }

    char target[kTargetMax + 2];
    ssize_t n = readlink(kServerLink, target, kTargetMax + 1);
    if (n > static_cast<ssize_t>(kTargetMax)) {
        n = -1;
        errno = ENAMETOOLONG;
    }
    if (n < 0) {
        std::fprintf(stderr, "X: cannot read %s symbolic link (%s), aborting.\n", kServerLink,
                     std::strerror(errno));
        return false;
    }
    server_target.assign(target, static_cast<size_t>(n));

    if (points_back_to_wrapper(server_target) || leads_to_this_program()) {
        std::fprintf(stderr, "X: %s points back to X wrapper executable, aborting.\n", kServerLink);
        return false;
    }

    // access() checks with the real user id and follows the link.
    if (access(kServerLink, X_OK) != 0) {
        std::fprintf(stderr, "%s is not executable\n", kServerLink);
        return false;
    }
    return true;
}
