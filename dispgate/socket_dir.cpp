#include "socket_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr mode_t kSocketDirMode = 01777;

// Gives a directory this process has just created to root:root. A set-user-ID
// program creates it with the caller's group, which the ownership check would
// refuse. The directory is opened without following links, so the change
// lands on the directory that was made.
void make_root_owned(const char* path)
{
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (fchown(fd, 0, 0) != 0) {
        // Left as it is: the ownership check refuses it.
    }
    if (fchmod(fd, kSocketDirMode) != 0) {
        // Left as it is: the mode check refuses it.
    }
    close(fd);
}

}  // namespace

void prepare_socket_dir()
{
    const mode_t saved_mask = umask(0);
    if (mkdir(kSocketDir, kSocketDirMode) == 0)
        make_root_owned(kSocketDir);
    umask(saved_mask);
}

bool check_socket_dir()
{
    struct stat st {};
    if (lstat(kSocketDir, &st) != 0) {
        std::fprintf(stderr, "X: cannot stat %s (%s), aborting.\n", kSocketDir, std::strerror(errno));
        return false;
    }
    if (st.st_uid != 0 || st.st_gid != 0) {
        std::fprintf(stderr, "X: %s has suspicious ownership (not root:root), aborting.\n", kSocketDir);
        return false;
    }
    if (st.st_mode != (S_IFDIR | kSocketDirMode)) {
        std::fprintf(stderr, "X: %s has suspicious mode (not %o) or is not a directory, aborting.\n",
                     kSocketDir, static_cast<unsigned>(kSocketDirMode));
        return false;
    }
    return true;
}
