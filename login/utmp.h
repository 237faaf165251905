// Session records: finding the login record the caller left for this
// process and terminal, building the USER_PROCESS record that replaces it
// and the DEAD_PROCESS record that ends it, and writing them to the utmp
// database and the login history.
#pragma once

#include <utmp.h>

#include <cstddef>
#include <utility>

#include "lookup.h"

// The record layout of the device, on every target: 384 bytes, the time at
// offset 340 as two 32-bit fields. 64-bit time_t on a 32-bit target would
// widen it.
static_assert(sizeof(struct utmp) == 384, "the utmp record is 384 bytes with 32-bit time fields");
static_assert(offsetof(struct utmp, ut_tv) == 340 && sizeof(std::declval<struct utmp&>().ut_tv) == 8 &&
                  sizeof(std::declval<struct utmp&>().ut_tv.tv_sec) == 4,
              "the utmp record keeps 32-bit time fields");

// An owned heap copy of one utmp record.
using utmp_ptr = HeapPtr<struct utmp>;

// The caller's entry: a LOGIN_PROCESS or USER_PROCESS entry with a non-empty
// id for this process on the terminal of standard input; none when there is none.
utmp_ptr find_own_utmp_entry();

// A USER_PROCESS record for `name` on `line` (with or without "/dev/").
// `host` may be null or empty; the id and, lacking a host, the host of
// `own_entry` are carried over when it is given.
utmp_ptr prepare_utmp(const char* name, const char* line, const char* host,
                      const struct utmp* own_entry);

// The record that frees the line when the session has ended: DEAD_PROCESS
// with the line and id the user's record has (same rules as prepare_utmp),
// the session's process ID (that of the user's record), no user or host,
// and the time of the logout.
utmp_ptr prepare_logout_utmp(const char* line, const struct utmp* own_entry, pid_t session_pid);

// Writes `record` to the utmp database (replacing the entry with the same
// id) and appends it to the login history. 0 when the database took it, 1
// when not; the history append is attempted either way. A reader's lock on
// either file delays the record a moment, never keeps it out (logged).
int setutmp(const struct utmp& record);
