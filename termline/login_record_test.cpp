// The LOGIN_PROCESS entry written for the line before it is opened.
#include "login_record.h"

#include <gtest/gtest.h>
#include <syslog.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstring>
#include <ctime>

#include "termline_test_support.h"

namespace {

// Returns the first record with this pid, whatever its type, or nothing when there is none. Tests
// use it where the file may also hold records of other processes.
std::optional<struct utmp> entry_of(const std::vector<struct utmp>& records, pid_t pid)
{
    for (const auto& u : records)
        if (u.ut_pid == pid)
            return u;
    return std::nullopt;
}

TEST(LoginRecord, EntryForTheLoginProgramInUtmpAndWtmp)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        const std::string line = pty.line_name();
        // The same rule as in record_login_line: drop three characters and keep what fits in the
        // four bytes of ut_id. A line named pts/12 gives "/12".
        const std::string id = line.substr(3, 4);
        // An old entry of the same id is taken over, not duplicated.
        ASSERT_TRUE(tk::write_utmp_file("/run/utmp", {tk::make_utmp(DEAD_PROCESS, 31999, line, id, "")}));

        // Taken before the start and again after the recording, these bound the entry's time. Both
        // ends are inclusive because the times are whole seconds and may be equal.
        std::time_t before = std::time(nullptr);
        tlt::Start s;
        s.args = tlt::line_args(pty, {"-i", "-H", "gw1"});
        auto p = tlt::start(s);
        ASSERT_TRUE(pty.expect(tlt::bare_prompt));
        ASSERT_TRUE(pty.send("guest\r"));
        auto r = tk::wait_recording(p.pid());
        ASSERT_TRUE(r);
        std::time_t after = std::time(nullptr);

        auto utmp = tk::read_utmp_file("/run/utmp");
        // The old entry has another pid, so the search by pid does not pick it up. The count stays
        // at one only because the new entry replaces it by its id.
        ASSERT_EQ(utmp.size(), 1u);
        const auto& u = utmp[0];
        EXPECT_EQ(u.ut_type, LOGIN_PROCESS);
        // Executing the login program keeps the process id, so the entry written by termline
        // already carries the pid that the login program will look for.
        EXPECT_EQ(u.ut_pid, r->pid) << "the login program finds the entry of its own pid";
        EXPECT_EQ(u.ut_pid, p.pid());
        EXPECT_EQ(tk::field(u.ut_id), id);
        EXPECT_EQ(tk::field(u.ut_user), "LOGIN");
        EXPECT_EQ(tk::field(u.ut_line), line);
        EXPECT_EQ(tk::field(u.ut_host), "gw1");
        EXPECT_GE(u.ut_tv.tv_sec, before);
        EXPECT_LE(u.ut_tv.tv_sec, after);

        auto wtmp = tk::read_utmp_file("/var/log/wtmp");
        ASSERT_EQ(wtmp.size(), 1u);
        // Comparing all bytes covers the time and the padding of the text fields too, since both
        // files are given the same structure.
        EXPECT_EQ(std::memcmp(&wtmp[0], &u, sizeof u), 0) << "wtmp gets the same record";
    });
}

// The entry exists even when the line cannot be opened, so the line names
// need not exist here.
TEST(LoginRecord, IdAndLineComeFromTheLineName)
{
    // Covers how names are cut to the fields: "tty" has nothing after its third character and
    // gives an empty id, "USB12" loses its last digit, and the long name keeps 32 bytes in
    // ut_line.
    TK_REQUIRE_ROOT();
    const std::string long_line = "serial/by-path/platform-3f201000.uart-port0";
    struct Case {
        std::string line, id, ut_line;
    } cases[] = {
        {"ttyS9", "S9", "ttyS9"},
        {"tty9", "9", "tty9"},
        {"ttyUSB12", "USB1", "ttyUSB12"},  // four bytes, unterminated
        {"tty", "", "tty"},
        {long_line, "ial/", long_line.substr(0, 32)},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.line);
            tlt::Start s;
            s.args = {"-l", tk::recorder_program(), "9600", c.line};
            auto p = tlt::start(s);
            tlt::expect_exit(p, 1);
            // Entries from earlier cases may still be in the file, so the right one is picked by
            // the pid of the process just started.
            auto u = entry_of(tk::read_utmp_file("/run/utmp"), p.pid());
            ASSERT_TRUE(u);
            EXPECT_EQ(u->ut_type, LOGIN_PROCESS);
            EXPECT_EQ(tk::field(u->ut_id), c.id);
            EXPECT_EQ(tk::field(u->ut_line), c.ut_line);
            EXPECT_EQ(tk::field(u->ut_user), "LOGIN");
            EXPECT_EQ(tk::field(u->ut_host), "");
            EXPECT_TRUE(entry_of(tk::read_utmp_file("/var/log/wtmp"), p.pid()));
        }
    });
}

// An entry left for this pid (by the init system) keeps its id and, without
// -H, its host; another process's entry is left alone.
TEST(LoginRecord, ExistingEntryOfThisPidIsReused)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        auto other = tk::make_utmp(USER_PROCESS, 4242, "tty2", "2", "ann", "");
        ASSERT_TRUE(tk::write_utmp_file("/run/utmp", {other}));
        tlt::Start s;
        s.args = {"-l", tk::recorder_program(), "9600", "ttyS9"};
        // This runs in the child, where getpid() gives the pid that termline will have. The parent
        // could not write the entry beforehand, as that pid is not known until the fork.
        s.in_child = [] {
            auto mine = tk::make_utmp(INIT_PROCESS, ::getpid(), "", "c7", "", "oldhost");
            tk::append_utmp_file("/run/utmp", mine);
        };
        auto p = tlt::start(s);
        tlt::expect_exit(p, 1);
        auto utmp = tk::read_utmp_file("/run/utmp");
        ASSERT_EQ(utmp.size(), 2u);
        // The other user's entry must stay the same byte for byte, in its old place.
        EXPECT_EQ(std::memcmp(&utmp[0], &other, sizeof other), 0);
        auto u = entry_of(utmp, p.pid());
        ASSERT_TRUE(u);
        EXPECT_EQ(u->ut_type, LOGIN_PROCESS);
        // A fresh entry would get "S9" from the line name; "c7" shows that the existing one was
        // copied before the user, line and time were filled in.
        EXPECT_EQ(tk::field(u->ut_id), "c7");
        EXPECT_EQ(tk::field(u->ut_line), "ttyS9");
        EXPECT_EQ(tk::field(u->ut_user), "LOGIN");
        EXPECT_EQ(tk::field(u->ut_host), "oldhost");
    });
}

// Any user who may read utmp and wtmp can hold a read lock on them. The
// entry is written all the same, without a long wait, and the system log
// says that it went in without the lock; the line goes on to its prompt.
TEST(LoginRecord, ReadersLockKeepsNoEntryOut)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        auto holder = tk::hold_read_locks({"/run/utmp", "/var/log/wtmp"}, 65534);
        ASSERT_TRUE(holder) << "a user's read locks on utmp and wtmp";

        // The steady clock is not moved by changes to the system time. The limit covers the waits
        // on both files together, while the longer prompt timeout lets a slow run fail on the time
        // check.
        const auto start = std::chrono::steady_clock::now();
        tlt::Start s;
        s.args = tlt::line_args(pty, {"-i"});
        auto p = tlt::start(s);
        ASSERT_TRUE(pty.expect(tlt::bare_prompt, 15000));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

        auto u = entry_of(tk::read_utmp_file("/run/utmp"), p.pid());
        ASSERT_TRUE(u) << "the line's entry is in utmp";
        EXPECT_EQ(u->ut_type, LOGIN_PROCESS);
        EXPECT_EQ(tk::field(u->ut_line), pty.line_name());
        auto w = entry_of(tk::read_utmp_file("/var/log/wtmp"), p.pid());
        ASSERT_TRUE(w) << "and in wtmp";
        EXPECT_EQ(std::memcmp(&*w, &*u, sizeof *u), 0);

        // The warning names the path from _PATH_UTMP, which is spelled /var/run/utmp, although the
        // test itself opens the file as /run/utmp.
        for (const char* path : {"/var/run/utmp", "/var/log/wtmp"}) {
            const std::string message = std::string("Could not lock ") + path + "; record written without the lock.";
            // Messages reach the log independently of the prompt, so the test waits for each one
            // before it looks at the details.
            ASSERT_TRUE(sb.syslog().wait_for(message)) << ::testing::PrintToString(sb.syslog().messages());
            // Other messages may stand in the log, so only exact matches are checked for the
            // sender, pid, facility and severity that note_lock_missed sets.
            for (const auto& l : sb.syslog().lines()) {
                if (l.message != message)
                    continue;
                EXPECT_EQ(l.ident, "termline");
                EXPECT_EQ(l.pid, p.pid());
                EXPECT_EQ(l.facility, LOG_AUTHPRIV);
                EXPECT_EQ(l.severity, LOG_WARNING);
            }
        }
        // No name has been sent, so termline should still be waiting at its prompt; going through
        // error() would have ended it.
        EXPECT_TRUE(p.running()) << "a warning does not end the line";
    });
}

}  // namespace
