/*
 * Turns login and failure records into file bytes and back by copying the memory of the structs,
 * and starts a helper process that keeps read locks on files. A utmp file is handled as an array
 * from front to back, whereas a failure record is found by user ID, at uid times the record size.
 * Failed reads give an empty vector or no value, failed writes give false. Locks are probed from
 * the parent, because fcntl does not report a process's own locks to it.
 */
#include "records.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstring>

#include "fd.h"
#include "files.h"

namespace tk {

std::vector<struct utmp> read_utmp_file(const std::string& path)
{
    std::vector<struct utmp> out;
    auto content = read_file(path);
    if (!content)
        return out;
    // Takes whole records only: with 384-byte records, 800 bytes give two, at offsets 0 and 384,
    // and the last 32 bytes are ignored.
    for (size_t off = 0; off + sizeof(struct utmp) <= content->size(); off += sizeof(struct utmp)) {
        struct utmp u;
        std::memcpy(&u, content->data() + off, sizeof u);
        out.push_back(u);
    }
    return out;
}

bool write_utmp_file(const std::string& path, const std::vector<struct utmp>& records)
{
    std::string bytes;
    for (const auto& r : records)
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    return write_file(path, bytes, 0664);
}

bool append_utmp_file(const std::string& path, const struct utmp& record)
{
    return append_file(path, std::string(reinterpret_cast<const char*>(&record), sizeof record));
}

struct utmp make_utmp(short type, pid_t pid, const std::string& line, const std::string& id,
                      const std::string& user, const std::string& host)
{
    struct utmp u;
    std::memset(&u, 0, sizeof u);
    u.ut_type = type;
    u.ut_pid = pid;
    // strncpy fills the rest of the field with zeros, and a text as long as the field gets no
    // terminator. Read these arrays with field(), not as C strings.
    std::strncpy(u.ut_line, line.c_str(), sizeof u.ut_line);
    std::strncpy(u.ut_id, id.c_str(), sizeof u.ut_id);
    std::strncpy(u.ut_user, user.c_str(), sizeof u.ut_user);
    std::strncpy(u.ut_host, host.c_str(), sizeof u.ut_host);
    u.ut_tv.tv_sec = static_cast<int32_t>(::time(nullptr));
    return u;
}

namespace {

// Whether a process other than this one holds a lock that keeps a writer out
// of `path`.
bool someone_locks(const std::string& path, pid_t holder)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return false;
    struct flock probe{};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // F_GETLK replaces the probe with a lock that would block a write lock on the whole file, or
    // sets F_UNLCK when there is none. Comparing the pid ties the answer to the helper.
    return ::fcntl(fd.get(), F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid == holder;
}

}  // namespace

std::optional<Process> hold_read_locks(const std::vector<std::string>& paths, std::optional<uid_t> uid)
{
    SpawnOptions o;
    o.argv = {"lock-holder"};
    o.uid = uid;
    if (uid)
        o.gid = static_cast<gid_t>(*uid);
    o.in_child = [paths] {
        for (const auto& path : paths) {
            // Kept open for the life of the process: closing would drop the lock.
            const int fd = ::open(path.c_str(), O_RDONLY);
            struct flock lock{};
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0)
                ::_exit(121);
        }
        for (;;)
            ::pause();
    };
    Process holder = spawn(o);
    // Polls every 5 ms for about 5 s, since spawn may return before the child has its locks. A
    // child that fails to open or lock a file exits, which ends the loop early.
    for (int waited_ms = 0; waited_ms < 5000 && holder.running(); waited_ms += 5) {
        bool all = true;
        for (const auto& path : paths)
            all = all && someone_locks(path, holder.pid());
        if (all)
            return holder;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

std::optional<FailRecord> read_fail_record(const std::string& path, uid_t uid)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    FailRecord r;
    // Uid 1000 gives offset 1000 * 24 = 24000. The product is made in 64 bits so that a large uid
    // does not wrap; a record past the end reads short and gives no value.
    ssize_t n = ::pread(fd.get(), &r, sizeof r, static_cast<off_t>(uint64_t{uid} * sizeof r));
    if (n != static_cast<ssize_t>(sizeof r))
        return std::nullopt;
    return r;
}

bool write_fail_record(const std::string& path, uid_t uid, const FailRecord& r)
{
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.valid())
        return false;
    // The file is not truncated, so other users' records stay; a gap before a new record reads as
    // zeros.
    ssize_t n = ::pwrite(fd.get(), &r, sizeof r, static_cast<off_t>(uint64_t{uid} * sizeof r));
    return n == static_cast<ssize_t>(sizeof r);
}

}  // namespace tk
