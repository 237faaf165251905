// Writing records to the login database (utmp) and the login history
// (wtmp) so that no reader can keep them out.
//
// Both files are world-readable, and a read lock needs nothing more than
// read access: the C library's writers wait about ten seconds for their
// lock and then give up without writing, so any local user could slow
// every login down and leave it unrecorded. These writers ask for the lock
// for a short, bounded time, then write the whole record anyway and say so
// in their result, for the caller to log.
//
// Header-only: each program compiles its own copy, the programs never link
// against one another.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstring>

namespace utmp_file {

// How long a writer asks for the lock before it writes without it: a
// writer that holds the lock does so for a few microseconds.
inline constexpr int lock_attempts = 25;
inline constexpr long lock_pause_ns = 10L * 1000 * 1000;  // 25 x 10 ms

struct result {
    bool written = false;      // the whole record is in the file
    bool lock_missed = false;  // the file was written without its lock
};

namespace detail {

inline constexpr auto record_size = static_cast<off_t>(sizeof(struct utmp));

// Owner of the file's descriptor; closing it also drops the lock.
class file {
public:
    explicit file(int fd) : fd_(fd) {}
    file(const file&) = delete;
    file& operator=(const file&) = delete;
    ~file()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// A write lock on the whole file, asked for without blocking, again and
// again for a bounded time. False when another process kept it.
inline bool lock(int fd)
{
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    for (int attempt = 1;; ++attempt) {
        if (::fcntl(fd, F_SETLK, &whole) == 0)
            return true;
        if ((errno != EACCES && errno != EAGAIN && errno != EINTR) || attempt >= lock_attempts)
            return false;
        const timespec pause{0, lock_pause_ns};
        ::nanosleep(&pause, nullptr);
    }
}

inline bool is_time_change(short type)
{
    return type == RUN_LVL || type == BOOT_TIME || type == OLD_TIME || type == NEW_TIME;
}

inline bool is_process(short type)
{
    return type == INIT_PROCESS || type == LOGIN_PROCESS || type == USER_PROCESS || type == DEAD_PROCESS;
}

// Adds `record` after the last whole record of the file. A torn record at
// the end (a writer that failed half-way) is cut off first; a write that
// itself stops half-way is taken back.
inline bool append(int fd, const struct utmp& record)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return false;
    const off_t whole = st.st_size - st.st_size % record_size;
    if (whole != st.st_size && ::ftruncate(fd, whole) != 0)
        return false;
    // O_APPEND: two writers without the lock still land one after the other.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ((flags & O_APPEND) == 0 && ::fcntl(fd, F_SETFL, flags | O_APPEND) != 0))
        return false;
    const ssize_t n = ::write(fd, &record, sizeof record);
    if (n == static_cast<ssize_t>(sizeof record))
        return true;
    if (n > 0) {
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end >= n)
            (void)::ftruncate(fd, end - n);
    }
    return false;
}

}  // namespace detail

// Whether `entry` is the database entry that `record` replaces, as the C
// library's pututline decides it: for the time-change types (RUN_LVL,
// BOOT_TIME, OLD_TIME, NEW_TIME) the entry of the same type; for the process
// types (INIT, LOGIN, USER, DEAD) a process entry with the same id, or with
// the same line when either id is empty; a record of any other type replaces
// nothing.
inline bool matches(const struct utmp& record, const struct utmp& entry)
{
    if (detail::is_time_change(record.ut_type))
        return entry.ut_type == record.ut_type;
    if (!detail::is_process(record.ut_type) || !detail::is_process(entry.ut_type))
        return false;
    if (record.ut_id[0] != '\0' && entry.ut_id[0] != '\0')
        return std::strncmp(entry.ut_id, record.ut_id, sizeof record.ut_id) == 0;
    return std::strncmp(entry.ut_line, record.ut_line, sizeof record.ut_line) == 0;
}

// Writes `record` into the utmp file `path` over the first entry it
// matches, or after the last entry when none does, in one write. The file
// is never created.
inline result put_entry(const char* path, const struct utmp& record)
{
    result r;
    const detail::file f(::open(path, O_RDWR | O_CLOEXEC));
    if (!f.valid())
        return r;
    r.lock_missed = !detail::lock(f.get());
    struct utmp entry;
    for (off_t at = 0;; at += detail::record_size) {
        const ssize_t n = ::pread(f.get(), &entry, sizeof entry, at);
        if (n < 0)
            return r;
        if (n != static_cast<ssize_t>(sizeof entry))
            break;  // the end, or a torn record there
        if (matches(record, entry)) {
            r.written = ::pwrite(f.get(), &record, sizeof record, at) == static_cast<ssize_t>(sizeof record);
            return r;
        }
    }
    r.written = detail::append(f.get(), record);
    return r;
}

// Adds `record` at the end of the history file `path` in one write. The
// file is never created.
inline result append_entry(const char* path, const struct utmp& record)
{
    result r;
    const detail::file f(::open(path, O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!f.valid())
        return r;
    r.lock_missed = !detail::lock(f.get());
    r.written = detail::append(f.get(), record);
    return r;
}

}  // namespace utmp_file
