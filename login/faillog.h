// Per-user failure records: the fixed 24-byte records of the failure file,
// indexed by user ID, and the file of utmp records for failed attempts.
#pragma once

#include <sys/types.h>
#include <utmp.h>

#include <cstddef>
#include <cstdint>

// One user's record as kept in memory. On disk the same fields lie at the
// same offsets in little-endian byte order, whatever the machine.
struct fail_record {
    int16_t failures;      // failures since the last successful login
    int16_t limit;         // failures at which the account locks; 0 for none
    char terminal[12];     // terminal of the last failure, not terminated when 12 long
    int32_t last_time;     // seconds since the epoch of the last failure
    int32_t lock_seconds;  // lock duration after last_time; 0 locks until reset
};
static_assert(sizeof(fail_record) == 24, "failure records are 24 bytes");
static_assert(offsetof(fail_record, limit) == 2 && offsetof(fail_record, terminal) == 4 &&
                  offsetof(fail_record, last_time) == 16 &&
                  offsetof(fail_record, lock_seconds) == 20,
              "failure record fields lie at their file offsets");

inline constexpr const char* kFailRecordPath = "/var/log/faillog";

// Before accepting a login: fills `record` from the file and tells whether
// the account may log in (false while it is locked). After a successful
// attempt (`failed` false) the count on disk is reset; `record` keeps the
// count that was read, for the report.
bool fail_record_check(uid_t uid, fail_record& record, bool failed);

// Adds one failure on `terminal_path` to the user's record on disk;
// `record` receives the record as written.
void fail_record_note(uid_t uid, const char* terminal_path, fail_record& record);

// Prints how many failures there were since the last login, when any.
void fail_record_report(const fail_record& record);

// Appends one record for a failed attempt of `name` to the FTMP_FILE file.
void fail_temp_append(const char* name, const struct utmp& record);
