/*
 * Reads, writes and copies whole files and makes directory paths. The file functions hold their
 * descriptor in an Fd, so it is closed on every return, and failures come back as false or an
 * empty optional. A copy passes through memory as one string, and a write that fails halfway
 * leaves the partial file in place.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fd.h"

namespace tk {

namespace {

bool write_all(int fd, const std::string& s)
{
    size_t done = 0;
    // One write may take only part of the data, so the loop goes on from `done` and repeats an
    // interrupted call.
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool write_file(const std::string& path, const std::string& content, mode_t mode)
{
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!fd.valid())
        return false;
    // open applies the umask and ignores the mode for a file that exists; fchmod sets the exact
    // mode in both cases.
    if (::fchmod(fd.get(), mode) != 0)
        return false;
    return write_all(fd.get(), content);
}

bool append_file(const std::string& path, const std::string& content)
{
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    return fd.valid() && write_all(fd.get(), content);
}

std::optional<std::string> read_file(const std::string& path)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    std::string out;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

bool copy_file(const std::string& from, const std::string& to, mode_t mode)
{
    auto content = read_file(from);
    return content && write_file(to, *content, mode);
}

bool make_dirs(const std::string& path, mode_t mode)
{
    // For "/a/b" the prefixes are "/a" and "/a/b"; starting at 1 passes over the leading slash.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

}  // namespace tk
