/*
 * Keeps login failure counts in a file of fixed-size records indexed by user ID, and decides from
 * them whether a user is locked out. A record is handled through one descriptor in a fixed order:
 * open, lock, read, change, write, close. The check hands its caller the record as it was before
 * the count is cleared, so the report can still print the old number. A failure file that does not
 * exist is never created here; its absence turns the feature off. Trouble with the file is logged
 * at most and does not refuse a login.
 */
#include "faillog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "defs.h"
#include "i18n.h"
#include "log.h"
#include "unique_fd.h"

namespace {

// This is both the size of a record and the distance between records, so changing the layout of
// `fail_record` makes existing files unreadable.
constexpr size_t kRecordSize = sizeof(fail_record);
constexpr int kLockAttempts = 500;  // with 10 ms between attempts: 5 s at most

bool file_exists(const char* path)
{
    struct stat st{};
    return ::stat(path, &st) == 0;
}

// The record of user ID 178956971 and above begins past 4 GiB: the offset
// needs 64 bits on every target, or it wraps onto other users' records.
static_assert(sizeof(off_t) == 8, "failure file offsets need 64 bits");

// The user ID is widened before the multiplication, which would otherwise be done in 32 bits where
// size_t is that small. With 24-byte records, user ID 1000 starts at byte 24000.
off_t record_offset(uid_t uid)
{
    return static_cast<off_t>(static_cast<uint64_t>(uid) * kRecordSize);
}

// Low byte first whatever the machine's own order: 300 (0x012C) is stored as 2C 01.
void put16(unsigned char* p, int16_t v)
{
    const auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
}

void put32(unsigned char* p, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(u >> (8 * i));
}

// Going through uint16_t brings the sign back: FF FF becomes 65535 and then -1.
int16_t get16(const unsigned char* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

int32_t get32(const unsigned char* p)
{
    uint32_t u = 0;
    // The cast comes before the shift because a plain int could overflow when the top byte moves
    // up by 24 bits.
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

// False also covers a file that ends before this user's record, the normal state of a user with no
// failure noted yet. `record` is left untouched then.
bool read_record(int fd, uid_t uid, fail_record& record)
{
    unsigned char bytes[kRecordSize];
    if (::pread(fd, bytes, sizeof bytes, record_offset(uid)) != static_cast<ssize_t>(sizeof bytes))
        return false;
    record.failures = get16(bytes + offsetof(fail_record, failures));
    record.limit = get16(bytes + offsetof(fail_record, limit));
    std::memcpy(record.terminal, bytes + offsetof(fail_record, terminal), sizeof record.terminal);
    record.last_time = get32(bytes + offsetof(fail_record, last_time));
    record.lock_seconds = get32(bytes + offsetof(fail_record, lock_seconds));
    return true;
}

bool write_record(int fd, uid_t uid, const fail_record& record)
{
    unsigned char bytes[kRecordSize];
    put16(bytes + offsetof(fail_record, failures), record.failures);
    put16(bytes + offsetof(fail_record, limit), record.limit);
    std::memcpy(bytes + offsetof(fail_record, terminal), record.terminal, sizeof record.terminal);
    put32(bytes + offsetof(fail_record, last_time), record.last_time);
    put32(bytes + offsetof(fail_record, lock_seconds), record.lock_seconds);
    // Writing past the end extends the file, and the gap reads as zeros. Users in the gap thus get
    // records with limit 0, which never lock.
    return ::pwrite(fd, bytes, sizeof bytes, record_offset(uid)) == static_cast<ssize_t>(sizeof bytes);
}

// Locks the record's 24 bytes so that concurrent logins of one user do not
// lose counts between read and write; the lock ends with the descriptor.
// A holder that never lets go costs a few seconds, never the login itself.
void lock_record(int fd, uid_t uid, short type)
{
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = record_offset(uid);
    lock.l_len = kRecordSize;
    // F_SETLK does not wait, which is what lets the loop bound the delay. Callers are not told
    // whether the lock was gained and go on either way.
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (::fcntl(fd, F_SETLK, &lock) == 0)
            return;
        if (errno != EACCES && errno != EAGAIN && errno != EINTR)
            return;
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

// A limit of 0 means no limit. With limit 5, 5 failures, last_time 1000 and lock_seconds 60, the
// user is locked up to and including second 1060. With lock_seconds 0, waiting does not end the
// lock.
bool is_locked(const fail_record& record)
{
    if (record.limit == 0 || record.failures < record.limit)
        return false;
    if (record.lock_seconds == 0)
        return true;
    // 64-bit sum: a lock reaching past 2038 must not wrap into the past.
    const int64_t until = int64_t{record.last_time} + record.lock_seconds;
    return static_cast<int64_t>(::time(nullptr)) <= until;
}

}  // namespace

// True means the login may go on. With `failed` set the record is only read; without it, a user
// who is not locked also gets the count cleared. `record` is filled only if one could be read, so
// the caller should initialise it.
bool fail_record_check(uid_t uid, fail_record& record, bool failed)
{
    if (!file_exists(kFailRecordPath))
        return true;
    // The mode has to suit the lock taken below: a write lock needs a descriptor open for writing,
    // a read lock one open for reading.
    unique_fd fd(::open(kFailRecordPath, (failed ? O_RDONLY : O_RDWR) | O_CLOEXEC));
    if (!fd.valid()) {
        login_log(LOG_WARNING, "Can't open the faillog file (%s) to check UID %lu. User access authorized.",
                  kFailRecordPath, static_cast<unsigned long>(uid));
        return true;
    }
    lock_record(fd.get(), uid, failed ? F_RDLCK : F_WRLCK);
    fail_record read{};
    if (!read_record(fd.get(), uid, read))
        return true;
    record = read;
    // This must come before the reset, or a correct password would clear the count and lift the
    // lock.
    if (is_locked(record))
        return false;
    if (failed)
        return true;
    // Only the count is cleared, in a copy; the limit, lock time and last failure stay in the
    // file.
    fail_record reset = record;
    reset.failures = 0;
    const bool written = write_record(fd.get(), uid, reset);
    // close() stands first so that it runs even when the write failed, and its own failure counts
    // as a failed write.
    if (!fd.close() || !written)
        login_log(LOG_WARNING, "Can't reset faillog entry for UID %lu in %s.",
                 static_cast<unsigned long>(uid), kFailRecordPath);
    return true;
}

void fail_record_note(uid_t uid, const char* terminal_path, fail_record& record)
{
    if (!file_exists(kFailRecordPath))
        return;
    unique_fd fd(::open(kFailRecordPath, O_RDWR | O_CLOEXEC));
    if (!fd.valid()) {
        login_log(LOG_WARNING, "Can't write faillog entry for UID %lu in %s.",
                 static_cast<unsigned long>(uid), kFailRecordPath);
        return;
    }
    lock_record(fd.get(), uid, F_WRLCK);
    // A user without a record starts from zeros, so the new record has no limit.
    if (!read_record(fd.get(), uid, record))
        record = fail_record{};
    // The count stops at 32767; wrapping to a negative number would put it below the limit and
    // unlock the user.
    if (record.failures != INT16_MAX)
        ++record.failures;
    std::memset(record.terminal, 0, sizeof record.terminal);
    // A name that fills the field is stored without a terminating zero, and a longer one is cut.
    std::memcpy(record.terminal, terminal_path, ::strnlen(terminal_path, sizeof record.terminal));
    record.last_time = static_cast<int32_t>(::time(nullptr));
    const bool written = write_record(fd.get(), uid, record);
    if (!fd.close() || !written)
        login_log(LOG_WARNING, "Can't write faillog entry for UID %lu in %s.",
                 static_cast<unsigned long>(uid), kFailRecordPath);
}

void fail_record_report(const fail_record& record)
{
    if (record.failures == 0)
        return;
    char when[256] = "";
    const time_t last = record.last_time;
    struct tm local{};
    if (::localtime_r(&last, &local) != nullptr)
        ::strftime(when, sizeof when, "%c", &local);
    // One byte more than the field, so a name that fills it still ends in a zero.
    char terminal[sizeof record.terminal + 1] = {};
    std::memcpy(terminal, record.terminal, sizeof record.terminal);
    std::printf(format_text_n("%d failure since last login.\nLast was %s on %s.\n",
                         "%d failures since last login.\nLast was %s on %s.\n",
                         static_cast<unsigned long>(record.failures)),
                record.failures, when, terminal);
}

void fail_temp_append(const char* name, const struct utmp& record)
{
    const char* path = def_string("FTMP_FILE");
    if (path == nullptr || !file_exists(path))
        return;
    // O_APPEND places each record at the current end of the file, so this needs no offset and
    // takes no lock.
    unique_fd fd(::open(path, O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!fd.valid()) {
        login_log(LOG_WARNING, "Can't append failure of user %s to %s.", name, path);
        return;
    }
    const bool written = ::write(fd.get(), &record, sizeof record) == static_cast<ssize_t>(sizeof record);
    if (!fd.close() || !written)
        login_log(LOG_WARNING, "Can't append failure of user %s to %s.", name, path);
}
