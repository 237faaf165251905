/*
 * Calls the failure record functions directly, without a login program around them. The tests
 * place records in the failure file, make a check or a note, and compare both the caller's copy
 * and the bytes on disk afterwards. They need root and run in a sandbox, because the functions
 * work on fixed system paths. The rules they pin down are that a missing file stays missing, that
 * a faulty file never stops a login but is logged, and that a user's record changes without
 * touching its neighbours. The report and most appends run in a forked child, which keeps their
 * output and settings apart from the test process.
 */
#include "faillog.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "forked_call_test_support.h"
#include "testkit.h"

namespace {

// Records of this user start at byte 24 × 1000 = 24000, far enough in to leave room for neighbours
// on both sides.
constexpr uid_t kUid = 1000;

// A missing record comes back as an empty one, so a count of 0 from here does not prove that a
// record exists. Tests that must tell the two apart look at the file size as well.
tk::FailRecord disk_record(uid_t uid = kUid)
{
    auto r = tk::read_fail_record(kFailRecordPath, uid);
    return r ? *r : tk::FailRecord{};
}

// The terminal is cut to the 12 bytes of the field and gets no terminating null, so "/dev/ttyUSB0"
// fills it completely.
tk::FailRecord make_disk_record(int16_t failures, int16_t limit, int32_t last_time, int32_t lock_seconds,
                                const char* terminal = "/dev/tty1")
{
    tk::FailRecord r;
    r.failures = failures;
    r.limit = limit;
    std::memcpy(r.terminal, terminal, std::min(sizeof r.terminal, std::strlen(terminal)));
    r.last_time = last_time;
    r.lock_seconds = lock_seconds;
    return r;
}

int32_t now()
{
    return static_cast<int32_t>(::time(nullptr));
}

// Returns -1 when the file is missing, which keeps that apart from an empty file.
long file_size()
{
    struct stat st{};
    return ::stat(kFailRecordPath, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Size of the failure file and the user's record as hex; equal before and
// after means untouched.
std::string file_state(uid_t uid = kUid)
{
    auto bytes = tk::read_file(kFailRecordPath);
    if (!bytes)
        return "(none)";
    std::string state = std::to_string(bytes->size()) + ":";
    // Widened before the multiplication, so the offset of a large user ID is not cut to 32 bits.
    const size_t offset = size_t{uid} * 24;
    // Stops at the end of the file, so a record that lies past it adds no bytes and only the size
    // in front describes the state.
    for (size_t i = offset; i < offset + 24 && i < bytes->size(); ++i) {
        char hex[4];
        // A space, two digits and the null fill the four bytes exactly. Without the cast a byte
        // such as 0x80 could be sign-extended to ffffff80 and would be cut short.
        std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>((*bytes)[i]));
        state += hex;
    }
    return state;
}

// The users directly before and after get a count of their own, so a write at a wrong offset or of
// a wrong length shows up in one of them.
TEST(FailRecord, SuccessfulCheckResetsTheCountOfThatUserOnly)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        const auto mine = make_disk_record(4, 0, 1700000000, 0, "/dev/ttyS0");
        const auto neighbour = make_disk_record(9, 0, 1700000000, 0);
        ASSERT_TRUE(tk::write_fail_record(kFailRecordPath, kUid - 1, neighbour));
        ASSERT_TRUE(tk::write_fail_record(kFailRecordPath, kUid, mine));
        ASSERT_TRUE(tk::write_fail_record(kFailRecordPath, kUid + 1, neighbour));

        fail_record r{};
        EXPECT_TRUE(fail_record_check(kUid, r, false));
        EXPECT_EQ(r.failures, 4) << "the caller keeps the old count for the report";
        EXPECT_EQ(std::string(r.terminal, 10), "/dev/ttyS0");
        EXPECT_EQ(r.last_time, 1700000000);

        // Only the count is cleared. Time and terminal of the last failure stay on disk.
        auto after = disk_record();
        EXPECT_EQ(after.failures, 0);
        EXPECT_EQ(after.last_time, 1700000000);
        EXPECT_EQ(std::string(after.terminal, 10), "/dev/ttyS0");
        EXPECT_EQ(disk_record(kUid - 1).failures, 9);
        EXPECT_EQ(disk_record(kUid + 1).failures, 9);
        // Offset uid × 24, little-endian fields.
        auto bytes = tk::read_file(kFailRecordPath);
        ASSERT_TRUE(bytes);
        // The highest user ID written is 1001, so the file ends after 1002 records, at byte 24048.
        ASSERT_EQ(bytes->size(), 24u * (kUid + 2));
        // 1700000000 is 0x6553f100, so the low byte 0x00 comes first at offset 16 of the record
        // and the high byte 0x65 last at offset 19. Big-endian order would swap the two.
        EXPECT_EQ(static_cast<unsigned char>((*bytes)[24000 + 16]), 1700000000u & 0xff);
        EXPECT_EQ(static_cast<unsigned char>((*bytes)[24000 + 19]), 1700000000u >> 24);
    });
}

// Covers both answers of the check together with its effect on the file: a reset happens only when
// the login is allowed and the attempt did not fail.
TEST(FailRecord, LockRefusesUntilItsTimeHasPassed)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        struct Case {
            const char* what;
            tk::FailRecord disk;
            bool failed;
            bool allowed;
        };
        // With a limit of 3 the account locks at 3 failures, not after them. In the case past 2038
        // the lock ends 990 seconds beyond the largest 32-bit time; a sum kept in 32 bits would
        // wrap to a negative time and make the lock look long over.
        const Case cases[] = {
            {"below the limit", make_disk_record(2, 3, now(), 600), false, true},
            {"no limit", make_disk_record(100, 0, now(), 0), false, true},
            {"locked for good, right password", make_disk_record(3, 3, now() - 100000, 0), false, false},
            {"locked for good, wrong password", make_disk_record(3, 3, now() - 100000, 0), true, false},
            {"lock time running", make_disk_record(5, 3, now() - 599, 600), false, false},
            {"lock time passed", make_disk_record(5, 3, now() - 601, 600), false, true},
            {"lock reaching past 2038", make_disk_record(5, 3, INT32_MAX - 10, 1000), false, false},
            {"failed attempt, no lock", make_disk_record(5, 0, now(), 0), true, true},
        };
        for (const auto& c : cases) {
            ASSERT_TRUE(tk::write_fail_record(kFailRecordPath, kUid, c.disk));
            const std::string before = file_state();
            fail_record r{};
            EXPECT_EQ(fail_record_check(kUid, r, c.failed), c.allowed) << c.what;
            // The caller receives the count as it was before a reset, also when the login is
            // refused.
            EXPECT_EQ(r.failures, c.disk.failures) << c.what;
            // A failed attempt that meets no lock is allowed by the check but must not clear the
            // count; adding to it is left to the note.
            const bool reset = c.allowed && !c.failed;
            if (reset)
                EXPECT_EQ(disk_record().failures, 0) << c.what;
            else
                EXPECT_EQ(file_state(), before) << c.what << ": the file must not change";
        }
    });
}

// Checks that a note replaces terminal and time, adds one to the count and keeps the limit and
// lock duration that were set for the user.
TEST(FailRecord, NoteCountsTheFailure)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        struct Case {
            const char* what;
            tk::FailRecord disk;
            const char* terminal;
            int16_t want_failures;
            std::string want_terminal;  // all 12 bytes
        };
        // The first case replaces a longer name by a shorter one: unless the rest of the field is
        // cleared, "/dev/tty1" over "/dev/ttyUSB9" would leave "/dev/tty1SB9". At 32767 the count
        // has to stay, as one more would wrap the 16-bit field to a negative number.
        const Case cases[] = {
            {"one more", make_disk_record(2, 5, 100, 600, "/dev/ttyUSB9"), "/dev/tty1", 3,
             std::string("/dev/tty1\0\0\0", 12)},
            {"terminal of 12 characters", make_disk_record(0, 0, 0, 0), "/dev/ttyUSB0", 1, "/dev/ttyUSB0"},
            {"longer terminal is cut", make_disk_record(0, 0, 0, 0), "/dev/pts/12345", 1, "/dev/pts/123"},
            {"count saturates", make_disk_record(32767, 0, 0, 0), "/dev/tty1", 32767,
             std::string("/dev/tty1\0\0\0", 12)},
        };
        for (const auto& c : cases) {
            ASSERT_TRUE(tk::write_fail_record(kFailRecordPath, kUid, c.disk));
            fail_record r{};
            // Taken before the call, so that the stored time can be held between two readings of
            // the clock.
            const int32_t before = now();
            fail_record_note(kUid, c.terminal, r);
            auto after = disk_record();
            EXPECT_EQ(after.failures, c.want_failures) << c.what;
            EXPECT_EQ(std::string(after.terminal, 12), c.want_terminal) << c.what;
            EXPECT_GE(after.last_time, before) << c.what;
            EXPECT_LE(after.last_time, now()) << c.what;
            // Losing either of these two would silently lift or change the user's lock.
            EXPECT_EQ(after.limit, c.disk.limit) << c.what;
            EXPECT_EQ(after.lock_seconds, c.disk.lock_seconds) << c.what;
            EXPECT_EQ(r.failures, after.failures) << c.what << ": the caller gets the record as written";
            EXPECT_EQ(r.last_time, after.last_time) << c.what;
        }
    });
}

// A file shorter than the user's offset is normal, as it grows only when a record is written.
TEST(FailRecord, RecordPastTheEndOfTheFile)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        // Writing user ID 1 makes the file 48 bytes long, with room for the IDs 0 and 1 only.
        ASSERT_TRUE(tk::write_fail_record(kFailRecordPath, 1, make_disk_record(1, 0, 0, 0)));
        fail_record r{};
        r.failures = 7;  // a check that finds no record leaves the caller's copy alone
        EXPECT_TRUE(fail_record_check(kUid, r, false));
        EXPECT_EQ(r.failures, 7);
        // The successful check had no record to reset and must not lengthen the file for it.
        EXPECT_EQ(file_size(), 48);

        // The caller's copy still holds 7 at this point, so a result of 1 shows that the count
        // comes from the file and not from what was passed in.
        fail_record_note(kUid, "/dev/tty1", r);
        EXPECT_EQ(r.failures, 1) << "a missing record starts from zero";
        // The file now reaches from 48 to 24024 bytes, and the record that was there before must
        // be unchanged.
        EXPECT_EQ(file_size(), 24 * (kUid + 1));
        EXPECT_EQ(disk_record().failures, 1);
        EXPECT_EQ(disk_record(1).failures, 1);
    });
}

// 24 × 178956971 is 2^32 + 8: an offset cut to 32 bits would land on the
// records of user IDs 0 and 1.
TEST(FailRecord, RecordBeyondFourGibibytesLandsInItsOwnPlace)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        // The cut offset would be 8, so a wrong write would cover the end of record 0 and the
        // first 8 bytes of record 1. Both are therefore filled with known values first.
        constexpr uid_t kFar = 178956971;
        const auto low = make_disk_record(3, 5, 1700000000, 60, "/dev/tty1");
        ASSERT_TRUE(tk::write_fail_record(kFailRecordPath, 0, low));
        ASSERT_TRUE(tk::write_fail_record(kFailRecordPath, 1, low));

        fail_record r{};
        // The file holds just two records, so the check finds none for this user. One that read at
        // the cut offset would find bytes of the other two.
        EXPECT_TRUE(fail_record_check(kFar, r, false));
        fail_record_note(kFar, "/dev/ttyS0", r);
        EXPECT_EQ(r.failures, 1);
        EXPECT_EQ(disk_record(kFar).failures, 1);
        EXPECT_EQ(std::string(disk_record(kFar).terminal, 10), "/dev/ttyS0");
        struct stat st{};
        ASSERT_EQ(::stat(kFailRecordPath, &st), 0);
        // Computed in 64 bits as well, since the expected size of 4294967328 bytes does not fit
        // into 32.
        EXPECT_EQ(static_cast<int64_t>(st.st_size), int64_t{24} * (kFar + 1));
        for (uid_t uid : {0u, 1u}) {
            auto record = disk_record(uid);
            EXPECT_EQ(std::memcmp(&record, &low, sizeof low), 0) << "record of user ID " << uid << " changed";
        }
    });
}

// A missing file means that the records are switched off, so checks and notes do nothing, leave
// the caller's record alone and log no warning.
TEST(FailRecord, NoFileMeansNoRecords)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        fail_record r{};
        EXPECT_TRUE(fail_record_check(kUid, r, false));
        EXPECT_TRUE(fail_record_check(kUid, r, true));
        fail_record_note(kUid, "/dev/tty1", r);
        EXPECT_EQ(r.failures, 0);
        EXPECT_NE(::access(kFailRecordPath, F_OK), 0) << "the file is never created";
        EXPECT_TRUE(sb.syslog().messages().empty());
    });
}

// Goes through two kinds of trouble, a file that cannot be opened and one that opens but takes no
// data. Both times the check still allows the login.
TEST(FailRecord, FileProblemsAreLoggedAndTheLoginGoesOn)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        // A directory in place of the file cannot be opened for writing.
        ASSERT_EQ(::mkdir(kFailRecordPath, 0755), 0);
        fail_record r{};
        EXPECT_TRUE(fail_record_check(kUid, r, false));
        fail_record_note(kUid, "/dev/tty1", r);
        // Waits for the message of the later call, so that both are there when the lines are
        // counted. The one from the check has to come first.
        ASSERT_TRUE(sb.syslog().wait_for("Can't write faillog entry for UID 1000 in /var/log/faillog."));
        auto lines = sb.syslog().lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].message,
                  "Can't open the faillog file (/var/log/faillog) to check UID 1000. User access authorized.");
        EXPECT_EQ(lines[0].severity, LOG_WARNING);
        EXPECT_EQ(lines[1].severity, LOG_WARNING);
        // The directory has to go before a regular file can take its path.
        ASSERT_EQ(::rmdir(kFailRecordPath), 0);

        // A full disk: the record reads as empty and no write gets through.
        sb.syslog().clear();
        // A bind mount needs an existing file to be mounted on.
        ASSERT_TRUE(tk::write_file(kFailRecordPath, ""));
        // Reads from /dev/full give zero bytes and writes fail for lack of space, so opening and
        // reading work and only the write goes wrong.
        ASSERT_EQ(::mount("/dev/full", kFailRecordPath, nullptr, MS_BIND, nullptr), 0);
        // The zeros read as no failures and no limit, which allows the login. The reset is tried
        // even for a count of 0, hence the first of the two messages.
        EXPECT_TRUE(fail_record_check(kUid, r, false));
        fail_record_note(kUid, "/dev/tty1", r);
        ASSERT_TRUE(sb.syslog().wait_for_count(2));
        EXPECT_EQ(sb.syslog().messages(),
                  (std::vector<std::string>{"Can't reset faillog entry for UID 1000 in /var/log/faillog.",
                                            "Can't write faillog entry for UID 1000 in /var/log/faillog."}));
    });
}

// Two logins of one user failing at the same moment must both be counted.
TEST(FailRecord, ConcurrentNotesLoseNoCount)
{
    // Reading the count, adding one and writing it back has to be one step for other processes. If
    // two of them read 10 and both write 11, a failure is lost.
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        // The file has to exist first, because a note does not create it and the writers would
        // then count nothing.
        ASSERT_TRUE(tk::write_fail_record(kFailRecordPath, kUid, tk::FailRecord{}));
        constexpr int kWriters = 6;
        constexpr int kNotes = 150;
        std::vector<pid_t> writers;
        for (int w = 0; w < kWriters; ++w) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                fail_record r{};
                for (int i = 0; i < kNotes; ++i)
                    fail_record_note(kUid, "/dev/tty1", r);
                // Ends the child at once, so it neither goes on with the parent's tests nor
                // flushes output buffers copied from it.
                _exit(0);
            }
            writers.push_back(pid);
        }
        for (pid_t pid : writers) {
            tk::Process p(pid);
            auto st = p.wait(60000);
            EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
        }
        // 6 × 150 = 900 failures, well below 32767, so saturation cannot hide a lost one.
        EXPECT_EQ(disk_record().failures, kWriters * kNotes);
    });
}

// The report goes to standard output and uses local time. Running it in a child lets the output be
// captured and keeps the time zone set there out of the other tests.
TEST(FailRecord, ReportShowsCountTimeAndTerminal)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        struct Case {
            int16_t failures;
            const char* terminal;  // 12 bytes are copied
            std::string want;
        };
        // A count of 0 prints nothing at all, 1 takes the singular, and the name of 12 characters
        // fills its field without a terminating null. The time 1700000000 is 22:13:20 on 14
        // November 2023 in UTC.
        const Case cases[] = {
            {0, "/dev/tty1", ""},
            {1, "/dev/tty1", "1 failure since last login.\nLast was Tue Nov 14 22:13:20 2023 on /dev/tty1.\n"},
            {5, "/dev/ttyUSB0", "5 failures since last login.\nLast was Tue Nov 14 22:13:20 2023 on /dev/ttyUSB0.\n"},
        };
        for (const auto& c : cases) {
            auto r = run_forked([&] {
                ::setenv("TZ", "UTC", 1);
                ::tzset();
                fail_record record{};
                record.failures = c.failures;
                // Copies no terminating null, so the report has to limit the name to the length of
                // the field.
                std::memcpy(record.terminal, c.terminal, std::min<size_t>(12, std::strlen(c.terminal)));
                record.last_time = 1700000000;
                record.lock_seconds = 0x41414141;  // right after an unterminated terminal
                fail_record_report(record);
                return 0;
            });
            EXPECT_TRUE(r.status.exited && r.status.code == 0);
            EXPECT_EQ(r.out, c.want);
        }
    });
}

// Appends the same failure twice per case, which shows that records are added one after the other
// and that each failed append logs its own warning.
TEST(FailTempAppend, OneRecordPerFailureWhenTheFileExists)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        const struct utmp record = tk::make_utmp(USER_PROCESS, 42, "pts/1", "/1", "alice");
        struct Case {
            const char* what;
            std::string defs;
            std::function<void()> prepare;
            size_t want_records;  // in /var/log/btmp after two failures
            bool file_after;
            std::vector<std::string> want_log;
        };
        const std::string warning = "Can't append failure of user alice to /var/log/btmp.";
        // A missing file and an unset key are both silent, as either means that failed attempts
        // are not recorded. Only a path that exists and cannot be opened is worth a warning.
        const Case cases[] = {
            {"file exists", "FTMP_FILE /var/log/btmp\n", [] { tk::write_file("/var/log/btmp", "", 0600); }, 2, true, {}},
            {"file missing", "FTMP_FILE /var/log/btmp\n", [] {}, 0, false, {}},
            {"key unset", "", [] { tk::write_file("/var/log/btmp", "", 0600); }, 0, true, {}},
            {"cannot be opened", "FTMP_FILE /var/log/btmp\n", [] { ::mkdir("/var/log/btmp", 0755); }, 0, true,
             {warning, warning}},
        };
        // The case before may have left a file or a directory at the path, so both ways of
        // removing it are tried and the one that does not fit simply fails.
        for (const auto& c : cases) {
            ::unlink("/var/log/btmp");
            ::rmdir("/var/log/btmp");
            sb.syslog().clear();
            ASSERT_TRUE(write_login_defs(c.defs));
            c.prepare();
            auto r = run_forked([&] {
                fail_temp_append("alice", record);
                fail_temp_append("alice", record);
                return 0;
            });
            EXPECT_TRUE(r.status.exited && r.status.code == 0) << c.what;
            // True for a directory as well, which is why the case that cannot be opened also
            // expects the path to exist.
            EXPECT_EQ(::access("/var/log/btmp", F_OK) == 0, c.file_after) << c.what;
            auto written = tk::read_utmp_file("/var/log/btmp");
            ASSERT_EQ(written.size(), c.want_records) << c.what;
            // The record must arrive byte for byte as it was passed, including its unused fields.
            for (const auto& w : written)
                EXPECT_EQ(std::memcmp(&w, &record, sizeof record), 0) << c.what;
            // Expected messages are waited for before the comparison, which then also fails on any
            // extra one.
            if (!c.want_log.empty())
                sb.syslog().wait_for_count(c.want_log.size());
            EXPECT_EQ(sb.syslog().messages(), c.want_log) << c.what;
        }
    });
}

// Unlike the directory above, /dev/full can be opened, so this reaches the write itself, and its
// failure must be logged with the same message.
TEST(FailTempAppend, FullDiskIsLogged)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(write_login_defs("FTMP_FILE /var/log/btmp\n"));
        ASSERT_TRUE(tk::write_file("/var/log/btmp", ""));
        ASSERT_EQ(::mount("/dev/full", "/var/log/btmp", nullptr, MS_BIND, nullptr), 0);
        fail_temp_append("alice", tk::make_utmp(USER_PROCESS, 42, "pts/1", "/1", "alice"));
        EXPECT_TRUE(sb.syslog().wait_for("Can't append failure of user alice to /var/log/btmp."));
    });
}

}  // namespace
