// utmp records (the system's struct utmp) and the 24-byte failure records,
// read and written as plain files so tests can prepare and inspect them.
#pragma once

#include <sys/types.h>
#include <utmp.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "process.h"

namespace tk {

static_assert(sizeof(struct utmp) == 384, "the device's utmp record is 384 bytes");
static_assert(offsetof(struct utmp, ut_tv) == 340 && sizeof(std::declval<struct utmp&>().ut_tv.tv_sec) == 4,
              "the device's utmp record keeps 32-bit time fields");

std::vector<struct utmp> read_utmp_file(const std::string& path);
bool write_utmp_file(const std::string& path, const std::vector<struct utmp>& records);
bool append_utmp_file(const std::string& path, const struct utmp& record);

struct utmp make_utmp(short type, pid_t pid, const std::string& line, const std::string& id,
                      const std::string& user, const std::string& host = "");

// Field text of a fixed-size, possibly unterminated character array.
template <size_t N>
std::string field(const char (&a)[N])
{
    size_t n = 0;
    while (n < N && a[n] != '\0')
        ++n;
    return std::string(a, n);
}

// One per-user record of the failure file, little-endian, 24 bytes.
struct FailRecord {
    int16_t failures = 0;
    int16_t limit = 0;
    char terminal[12] = {};
    int32_t last_time = 0;
    int32_t lock_seconds = 0;
};
static_assert(sizeof(FailRecord) == 24, "failure records are 24 bytes");

// A process that holds a read lock on each of `paths` (opened read-only,
// as `uid` when given) until it is ended: what any user who may read the
// files can do. Returns once every lock is in place; none when a file
// could not be opened or locked.
std::optional<Process> hold_read_locks(const std::vector<std::string>& paths, std::optional<uid_t> uid = {});

std::optional<FailRecord> read_fail_record(const std::string& path, uid_t uid);
bool write_fail_record(const std::string& path, uid_t uid, const FailRecord& record);

}  // namespace tk
