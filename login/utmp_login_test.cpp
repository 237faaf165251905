// Session records written by the login program, end to end: the line
// opener's entry replaced by the user's record, the history, the callers
// accepted without root, and a full history disk.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <syslog.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>

#include "records_site_test_support.h"
#include "testkit.h"

namespace {

using login_test::answer;
using login_test::password;

std::vector<uint8_t> address_of(const struct utmp& u)
{
    // All sixteen bytes are taken, so a comparison also checks that those after an IPv4 address
    // are zero.
    std::vector<uint8_t> a(16);
    std::memcpy(a.data(), u.ut_addr_v6, 16);
    return a;
}

// Runs one login for each way a host can reach the record, reads utmp and wtmp while the session
// is still open, and only then lets the shell end.
TEST(LoginUtmp, UserRecordReplacesTheLineOpenersEntry)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        ASSERT_TRUE(tk::write_file("/etc/hosts", "127.0.0.1 localhost\n192.0.2.10 gate.example\n"));
        ASSERT_TRUE(tk::set_recorder_mode("wait"));  // the session lasts until the test ends it
        struct Case {
            std::vector<std::string> args;
            std::string entry_host;
            std::string want_host;
            std::vector<uint8_t> want_addr;
        };
        const std::vector<uint8_t> none(16, 0);
        // Each case gives the arguments, the host in the line opener's entry, and the host and
        // address the user's record must hold. gate.example has its address from the /etc/hosts
        // written above.
        const Case cases[] = {
            {{"--", "alice"}, "", "", none},
            {{"-h", "192.0.2.7", "alice"}, "", "192.0.2.7", {192, 0, 2, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
            {{"-h", "2001:db8::1", "alice"}, "", "2001:db8::1",
             {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
            // The host of the line opener's entry is carried over.
            {{"--", "alice"}, "gate.example", "gate.example", {192, 0, 2, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.args[1]);
            // An entry with another process, line and id. It must come through unchanged, and as
            // the first in the file it leaves index 1 for the line under test.
            const struct utmp other = tk::make_utmp(LOGIN_PROCESS, 4242, "ttyS1", "S1", "LOGIN");
            ASSERT_TRUE(tk::write_utmp_file("/run/utmp", {other}));
            // Emptied for each case, so the later count of one record covers this login alone.
            ASSERT_TRUE(tk::write_file("/var/log/wtmp", ""));
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            // Taken before login starts, as the lower bound for the time in the record.
            timeval before{};
            ::gettimeofday(&before, nullptr);
            login_test::LineStart start;
            start.entry_host = c.entry_host;
            auto p = login_test::start_on_line(pty, c.args, start);
            // The name is empty because the arguments already hold it, so only the password prompt
            // appears.
            ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
            // Once the recording is there, the shell has started and the record has been written.
            // utmp must be read before the newline below, since the logout turns the entry into
            // DEAD_PROCESS.
            auto r = login_test::take_recording();
            ASSERT_TRUE(r) << pty.transcript();

            auto utmp = tk::read_utmp_file("/run/utmp");
            ASSERT_EQ(utmp.size(), 2u) << "the line opener's entry is replaced, not added to";
            EXPECT_EQ(std::memcmp(&utmp[0], &other, sizeof other), 0);
            const struct utmp& u = utmp[1];
            EXPECT_EQ(u.ut_type, USER_PROCESS);
            EXPECT_EQ(u.ut_pid, r->pid) << "the session child that became the shell";
            EXPECT_EQ(tk::field(u.ut_line), pty.line_name());
            EXPECT_EQ(tk::field(u.ut_id), login_test::line_entry_id);
            EXPECT_EQ(tk::field(u.ut_user), "alice");
            EXPECT_EQ(tk::field(u.ut_host), c.want_host);
            EXPECT_EQ(address_of(u), c.want_addr);
            // Process and session differ on purpose: ut_pid is the child that became the shell,
            // while ut_session is the ID of the login process started on the line.
            EXPECT_EQ(u.ut_session, p.pid()) << "the session the program runs in";
            EXPECT_GE(u.ut_tv.tv_sec, before.tv_sec);
            EXPECT_LE(u.ut_tv.tv_sec, ::time(nullptr));

            auto wtmp = tk::read_utmp_file("/var/log/wtmp");
            ASSERT_EQ(wtmp.size(), 1u);
            EXPECT_EQ(std::memcmp(&wtmp[0], &u, sizeof u), 0) << "the same record goes to the history";
            // The waiting recorder ends on this newline, which lets login finish and be waited
            // for.
            ASSERT_TRUE(pty.send("\n"));
            auto st = p.wait();
            EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
        }
    });
}

// A caller without root (the set-user-ID program run by a user) is
// accepted only with its own entry: this process, this terminal.
TEST(LoginUtmp, UserCallerNeedsItsOwnEntry)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        // The copy runs with its owner's rights although uid 1000 starts it, which is how a user's
        // shell would call login.
        const std::string setuid_login = tk::install_setuid_copy(tk::built_program("login"));
        ASSERT_FALSE(setuid_login.empty());
        ASSERT_TRUE(tk::set_recorder_mode("wait"));
        struct Case {
            const char* what;
            bool entry;
            std::string entry_line;
            bool accepted;
        };
        // The second case has an entry, but for pts/9. find_own_utmp_entry compares /dev/pts/9
        // with the terminal of standard input and passes over it, so the outcome is the same as
        // with no entry.
        const Case cases[] = {
            {"no entry", false, "", false},
            {"entry for another terminal", true, "pts/9", false},
            {"own entry", true, "", true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Clears what an earlier case left, so that the final count of one entry is
            // meaningful.
            ASSERT_TRUE(tk::write_utmp_file("/run/utmp", {}));
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            login_test::LineStart start;
            start.program = setuid_login;
            start.uid = 1000;
            start.entry = c.entry;
            start.entry_line = c.entry_line;
            auto p = login_test::start_on_line(pty, {"alice"}, start);
            if (!c.accepted) {
                auto st = p.wait();
                EXPECT_TRUE(st.exited && st.code == 1) << tk::describe(st);
                // The whole output is compared, which also shows that login refuses before it
                // prints any prompt. The terminal turns the newline into "\r\n".
                EXPECT_EQ(pty.read_for(200),
                          "No utmp entry.  You must exec \"login\" from the lowest level \"sh\"\r\n");
                // A refused caller has no session, so there is no recording to take and no shell
                // to end.
                continue;
            }
            ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
            auto r = login_test::take_recording();
            ASSERT_TRUE(r) << pty.transcript();
            auto mine = login_test::utmp_entries_of(r->pid);
            ASSERT_EQ(mine.size(), 1u);
            EXPECT_EQ(mine[0].ut_type, USER_PROCESS);
            EXPECT_EQ(tk::field(mine[0].ut_id), login_test::line_entry_id);
            // One entry in the whole file means the user's record took the place of the opener's
            // instead of being added beside it.
            EXPECT_EQ(tk::read_utmp_file("/run/utmp").size(), 1u);
            ASSERT_TRUE(pty.send("\n"));
            EXPECT_TRUE(p.wait().exited);
        }
    });
}

// Without an entry of its own (a root caller) the id comes from the line
// name: pts/N gives "/N", a terminal without a name "UNKNOWN" gives "NOWN".
TEST(LoginUtmp, IdFromTheLineWithoutAnEntry)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());

        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        login_test::LineStart start;
        // With no entry to find, set_line_and_id has to derive the id from the line name.
        start.entry = false;
        auto p = login_test::start_on_line(pty, {"alice"}, start);
        ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
        auto r = login_test::take_recording();
        ASSERT_TRUE(r);
        auto mine = login_test::utmp_entries_of(r->pid);
        ASSERT_EQ(mine.size(), 1u);
        EXPECT_EQ(tk::field(mine[0].ut_line), pty.line_name());
        // Position 4 is the character after the slash, so pts/12 gives "/12", the name past its
        // first three characters.
        EXPECT_EQ(tk::field(mine[0].ut_id), std::string("/").append(pty.line_name(), 4));
        // No newline is needed here: this test does not put the recorder in its waiting mode, so
        // the shell ends by itself.
        EXPECT_TRUE(p.wait().exited);

        // A pty of another devpts instance, detached: a terminal without a name.
        ASSERT_TRUE(tk::make_dirs("/run/otherpts"));
        // A new instance has its own set of terminals, apart from those under /dev/pts. The mode
        // option is needed because the ptmx node inside an instance has no access bits by default.
        ASSERT_EQ(::mount("devpts", "/run/otherpts", "devpts", 0, "newinstance,ptmxmode=0666"), 0);
        tk::Fd master(::open("/run/otherpts/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC));
        ASSERT_TRUE(master.valid());
        // Zero clears the lock; the slave of a new pty cannot be opened while it is locked.
        int unlock = 0;
        ASSERT_EQ(::ioctl(master.get(), TIOCSPTLCK, &unlock), 0);
        // Opens the slave through the master's descriptor, so no path is needed. O_NOCTTY keeps it
        // from becoming the test's controlling terminal.
        tk::Fd slave(::ioctl(master.get(), TIOCGPTPEER, O_RDWR | O_NOCTTY));
        ASSERT_TRUE(slave.valid());
        // A lazy unmount succeeds although both ends are open. They keep working, but no path
        // leads to the slave any more, so ttyname finds no name for it.
        ASSERT_EQ(::umount2("/run/otherpts", MNT_DETACH), 0);
        // Removes the record of the first session before the second login writes its own.
        ASSERT_TRUE(tk::write_utmp_file("/run/utmp", {}));
        tk::SpawnOptions o;
        // With -f login takes the user as already authenticated, so there is no password prompt to
        // answer.
        o.argv = {tk::built_program("login"), "-f", "alice"};
        o.env = login_test::plain_env();
        // All three streams are the nameless terminal; standard input is the one that own_tty asks
        // about.
        o.stdin_fd = o.stdout_fd = o.stderr_fd = slave.get();
        auto q = tk::spawn(o);
        auto named = login_test::take_recording();
        ASSERT_TRUE(named);
        mine = login_test::utmp_entries_of(named->pid);
        ASSERT_EQ(mine.size(), 1u);
        EXPECT_EQ(tk::field(mine[0].ut_line), "UNKNOWN");
        // The four letters after "UNK" fill ut_id completely, so the field has no terminating
        // zero.
        EXPECT_EQ(tk::field(mine[0].ut_id), "NOWN");
        EXPECT_TRUE(q.wait().exited);
    });
}

// The history cannot take the record here, yet the user must get a shell and an entry in utmp.
// setutmp bears this out: its result depends on utmp alone.
TEST(LoginUtmp, FullHistoryDiskLosesNoLogin)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        // The sandbox's log directory becomes a file system of 4 KiB, small enough to fill at
        // once. utmp lies elsewhere and is not affected.
        ASSERT_EQ(::mount("tmpfs", "/var/log", "tmpfs", 0, "size=4k"), 0);
        // Created before the filler: an empty file takes no data space, so it exists while the
        // later append finds no room.
        ASSERT_TRUE(tk::write_file("/var/log/wtmp", ""));
        // The result is ignored because 65536 bytes cannot fit and the write is expected to fail.
        tk::write_file("/var/log/filler", std::string(65536, 'x'));  // stops when the disk is full
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        login_test::LineStart start;
        auto p = login_test::start_on_line(pty, {"--", "alice"}, start);
        ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
        auto r = login_test::take_recording();
        ASSERT_TRUE(r) << "the shell starts: " << pty.transcript();
        ASSERT_EQ(login_test::utmp_entries_of(r->pid).size(), 1u);
        EXPECT_TRUE(tk::read_utmp_file("/var/log/wtmp").empty());
        // Losing the history record must not show in the exit status either.
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
    });
}

// Sessions on several lines at once, ended in another order than they
// began: each logout frees its line's entry in utmp (DEAD_PROCESS, same id
// and line, no user or host, the session's process ID, the time of the
// logout) and adds the same record to the history after the login.
// The entry of the line with id `id` (the lines' openers add theirs in
// whatever order they start).
const struct utmp* entry_with_id(const std::vector<struct utmp>& entries, const std::string& id)
{
    // The result points into `entries`, so the caller must keep that vector alive and unchanged
    // while using it. Without a match the result is null.
    for (const auto& e : entries)
        if (tk::field(e.ut_id) == id)
            return &e;
    return nullptr;
}

// Three sessions run at once and end in the order 1, 0, 2. After each logout the line's entry in
// utmp is checked, and at the end the history is matched against the final entries.
TEST(LoginUtmp, LogoutsFreeTheLinesAndEnterTheHistory)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        ASSERT_TRUE(tk::set_recorder_mode("wait"));
        const struct utmp other = tk::make_utmp(LOGIN_PROCESS, 4242, "ttyS1", "S1", "LOGIN");
        ASSERT_TRUE(tk::write_utmp_file("/run/utmp", {other}));
        ASSERT_TRUE(tk::write_file("/var/log/wtmp", ""));

        struct Session {
            std::vector<std::string> args;
            std::string id;
            tk::Pty pty;
            tk::Process login;
            pid_t shell = 0;
            // Seconds just before and just after the logout, in the 32-bit width of the record's
            // time field.
            int32_t logout_from = 0, logout_to = 0;
        };
        Session sessions[3];
        // Only this session has a host, so the test can show that the logout record drops it while
        // the login record in the history keeps it.
        sessions[0].args = {"-h", "192.0.2.7", "alice"};
        sessions[1].args = {"--", "alice"};
        sessions[2].args = {"--", "alice"};
        // All three logins are started before any is answered, so the lines' entries exist side by
        // side.
        for (size_t i = 0; i < std::size(sessions); ++i) {
            Session& s = sessions[i];
            // The ids L0, L1 and L2 differ, so each record replaces the entry of its own line; the
            // test also finds the entries by them.
            s.id = "L";
            s.id += std::to_string(i);
            ASSERT_TRUE(s.pty.open());
            login_test::LineStart start;
            start.entry_id = s.id;
            s.login = login_test::start_on_line(s.pty, s.args, start);
        }
        // Answering one session at a time ties each recording to its session: the later ones still
        // wait for a password while this one is taken.
        for (Session& s : sessions) {
            ASSERT_TRUE(answer(s.pty, "", password)) << s.pty.transcript();
            ASSERT_TRUE(s.pty.expect("recorder waiting")) << s.pty.transcript();
            auto r = login_test::take_recording();
            ASSERT_TRUE(r);
            // Kept because both the login and the logout record must carry this process ID.
            s.shell = r->pid;
        }
        auto user_entries = [] {
            int n = 0;
            // Each matching entry adds 1. The foreign LOGIN_PROCESS entry and lines already freed
            // do not count.
            for (const auto& u : tk::read_utmp_file("/run/utmp"))
                n += u.ut_type == USER_PROCESS && tk::field(u.ut_user) == "alice";
            return n;
        };
        ASSERT_EQ(user_entries(), 3);

        // Differs from the order of the logins, so a logout that freed the oldest or the newest
        // entry instead of its own would be noticed.
        const size_t logout_order[] = {1, 0, 2};
        for (size_t i : logout_order) {
            SCOPED_TRACE("session " + std::to_string(i));
            Session& s = sessions[i];
            // Read before the newline is sent, since the shell may end within the same second.
            s.logout_from = static_cast<int32_t>(::time(nullptr));
            ASSERT_TRUE(s.pty.send("\n"));
            auto st = s.login.wait();
            EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
            s.logout_to = static_cast<int32_t>(::time(nullptr));

            auto utmp = tk::read_utmp_file("/run/utmp");
            // The foreign entry and one for each of the three lines. The number stays at four
            // after every logout, because a freed entry is overwritten, not removed.
            ASSERT_EQ(utmp.size(), 4u) << "each line keeps one entry";
            EXPECT_EQ(std::memcmp(&utmp[0], &other, sizeof other), 0);
            const struct utmp* line_entry = entry_with_id(utmp, s.id);
            ASSERT_NE(line_entry, nullptr);
            const struct utmp& u = *line_entry;
            EXPECT_EQ(u.ut_type, DEAD_PROCESS);
            EXPECT_EQ(u.ut_pid, s.shell) << "the ID of the user's record, not that of login's parent";
            EXPECT_EQ(tk::field(u.ut_id), s.id);
            EXPECT_EQ(tk::field(u.ut_line), s.pty.line_name());
            EXPECT_EQ(tk::field(u.ut_user), "");
            EXPECT_EQ(tk::field(u.ut_host), "");
            EXPECT_EQ(std::vector<uint8_t>(16, 0), address_of(u));
            EXPECT_GE(u.ut_tv.tv_sec, s.logout_from);
            EXPECT_LE(u.ut_tv.tv_sec, s.logout_to);
        }
        EXPECT_EQ(user_entries(), 0) << "nobody is logged in any more";

        // The history: the three logins, then the logouts in their order.
        auto wtmp = tk::read_utmp_file("/var/log/wtmp");
        // Three logins at indexes 0 to 2, then three logouts at 3 to 5.
        ASSERT_EQ(wtmp.size(), 6u);
        auto utmp = tk::read_utmp_file("/run/utmp");
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(wtmp[k].ut_type, USER_PROCESS);
            EXPECT_EQ(tk::field(wtmp[k].ut_user), "alice");
            // wtmp[3] is thus the logout of session 1, wtmp[4] that of session 0 and wtmp[5] that
            // of session 2.
            const size_t i = logout_order[k];
            const struct utmp& logout = wtmp[3 + k];
            const struct utmp* line_entry = entry_with_id(utmp, sessions[i].id);
            ASSERT_NE(line_entry, nullptr);
            EXPECT_EQ(std::memcmp(&logout, line_entry, sizeof logout), 0) << "the same record as in utmp";
            // The matching login is looked up by process ID rather than by position, because
            // logins and logouts are in different orders.
            const struct utmp* login = nullptr;
            for (size_t j = 0; j < 3; ++j)
                if (wtmp[j].ut_pid == sessions[i].shell)
                    login = &wtmp[j];
            ASSERT_NE(login, nullptr) << "the login of session " << i;
            EXPECT_EQ(tk::field(login->ut_line), tk::field(logout.ut_line));
            EXPECT_EQ(tk::field(login->ut_id), tk::field(logout.ut_id));
            EXPECT_LE(login->ut_tv.tv_sec, logout.ut_tv.tv_sec);
        }
        // Session 0 was answered first, so its login is the first record in the history.
        EXPECT_EQ(tk::field(wtmp[0].ut_host), "192.0.2.7") << "the login kept its host";
    });
}

// A session can also end without the user logging out: the line hangs up
// (the kernel signals the session leader, login's waiting parent), or the
// init running the line stops it (a termination, then a hangup, to the
// parent alone). The parent passes the signal on to the session and, once
// the session has ended, records the logout and closes the PAM session as
// after any other end.
TEST(LoginUtmp, HangupOrStopOfTheLineStillRecordsTheLogout)
{
    TK_REQUIRE_ROOT();
    struct Case {
        const char* what;
        // Ends the session from outside; gets the terminal and the process ID of login's parent,
        // and each case uses the one it needs.
        std::function<void(tk::Pty&, pid_t login)> end;
    } cases[] = {
        {"the line hangs up", [](tk::Pty& pty, pid_t) { pty.close_master(); }},
        {"the line's service is stopped",
         [](tk::Pty&, pid_t login) {
             ::kill(login, SIGTERM);
             ::kill(login, SIGHUP);
         }},
    };
    for (const auto& c : cases) {
        // A sandbox for each case gives it a new log of PAM calls, so the exact comparison below
        // sees one session only.
        tk::in_sandbox([&](tk::Sandbox&) {
            SCOPED_TRACE(c.what);
            // pam_exec runs the script when PAM opens and when it closes the session. As the
            // module is optional, a failing script would not refuse the login.
            ASSERT_TRUE(login_test::write_login_site(
                "", tk::pam_stack_unix() + "session optional pam_exec.so /etc/pam-calls\n"));
            // PAM_TYPE names the call being made; appending keeps the calls in their order.
            ASSERT_TRUE(tk::write_file("/etc/pam-calls", "#!/bin/sh\necho \"$PAM_TYPE\" >>/run/pam-calls.log\n", 0755));
            ASSERT_TRUE(login_test::add_alice());
            ASSERT_TRUE(tk::set_recorder_mode("wait"));
            ASSERT_TRUE(tk::write_utmp_file("/run/utmp", {}));
            ASSERT_TRUE(tk::write_file("/var/log/wtmp", ""));
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            login_test::LineStart start;
            start.entry_id = "L7";
            tk::Process login = login_test::start_on_line(pty, {"--", "alice"}, start);
            ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
            // The shell must already be running and waiting, so that the hangup or the signals
            // meet a session in progress and not one still being set up.
            ASSERT_TRUE(pty.expect("recorder waiting")) << pty.transcript();
            auto r = login_test::take_recording();
            ASSERT_TRUE(r);

            const auto ended_from = static_cast<int32_t>(::time(nullptr));
            c.end(pty, login.pid());
            auto st = login.wait();
            // The parent has to exit normally with status 0; being killed by the signal would fail
            // this check.
            EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);

            auto utmp = tk::read_utmp_file("/run/utmp");
            ASSERT_EQ(utmp.size(), 1u);
            EXPECT_EQ(utmp[0].ut_type, DEAD_PROCESS);
            EXPECT_EQ(utmp[0].ut_pid, r->pid);
            EXPECT_EQ(tk::field(utmp[0].ut_id), "L7");
            EXPECT_EQ(tk::field(utmp[0].ut_user), "");
            EXPECT_GE(utmp[0].ut_tv.tv_sec, ended_from);
            auto wtmp = tk::read_utmp_file("/var/log/wtmp");
            // The login followed by the logout, with no second logout record even where two
            // signals arrive.
            ASSERT_EQ(wtmp.size(), 2u);
            EXPECT_EQ(wtmp[0].ut_type, USER_PROCESS);
            EXPECT_EQ(std::memcmp(&wtmp[1], &utmp[0], sizeof utmp[0]), 0);
            // The comparison is exact: one open and one close, in that order.
            EXPECT_EQ(tk::read_file("/run/pam-calls.log").value_or(""), "open_session\nclose_session\n");
            // Signal 0 sends nothing and only asks whether the process exists, so a failure here
            // means that the shell is gone.
            EXPECT_NE(::kill(r->pid, 0), 0) << "the session has ended";
        });
    }
}

// Any user who may read utmp and wtmp can hold a read lock on them. The
// login's record is written all the same, without a long wait, and the
// system log says it went in without the lock.
TEST(LoginUtmp, ReadersLockKeepsNoRecordOut)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        ASSERT_TRUE(tk::write_utmp_file("/run/utmp", {}));
        ASSERT_TRUE(tk::write_file("/var/log/wtmp", ""));
        // The locks have to be in place before login starts, so that its writes to both files meet
        // them.
        auto holder = tk::hold_read_locks({"/run/utmp", "/var/log/wtmp"}, 65534);
        ASSERT_TRUE(holder) << "a user's read locks on utmp and wtmp";
        ASSERT_TRUE(tk::set_recorder_mode("wait"));

        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = login_test::start_on_line(pty, {"--", "alice"});
        // The prompt is awaited here, not through answer(), so the clock starts when the password
        // is sent and leaves out the time login needs to start.
        ASSERT_TRUE(pty.expect("Password: ")) << pty.transcript();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(pty.send(std::string(password) + "\n"));
        // This wait is far longer than the limit checked below, so a slow login fails on the
        // measured time and still leaves a recording to examine.
        auto r = tk::wait_recording(0, 30000);
        ASSERT_TRUE(r) << pty.transcript();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

        auto mine = login_test::utmp_entries_of(r->pid);
        ASSERT_EQ(mine.size(), 1u) << "the user's record is in utmp";
        EXPECT_EQ(mine[0].ut_type, USER_PROCESS);
        EXPECT_EQ(tk::field(mine[0].ut_user), "alice");
        auto wtmp = tk::read_utmp_file("/var/log/wtmp");
        ASSERT_FALSE(wtmp.empty()) << "and in wtmp";
        EXPECT_EQ(std::memcmp(&wtmp[0], &mine[0], sizeof mine[0]), 0);

        // The messages carry the paths as setutmp passes them: _PATH_UTMP is /var/run/utmp,
        // although the test reads that database as /run/utmp.
        for (const char* path : {"/var/run/utmp", "/var/log/wtmp"}) {
            const std::string message = std::string("Could not lock ") + path + "; record written without the lock.";
            auto line = login_test::log_line(sb, message);
            ASSERT_TRUE(line) << ::testing::PrintToString(sb.syslog().messages());
            EXPECT_EQ(line->ident, "login");
            EXPECT_EQ(line->pid, r->pid) << "the session child writes the record";
            EXPECT_EQ(line->facility, LOG_AUTHPRIV);
            EXPECT_EQ(line->severity, LOG_WARNING);
        }
        ASSERT_TRUE(pty.send("\n"));
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
    });
}

// Logs in through a failed attempt from a caller (uid 1000, set-user-ID
// program) with a file-size limit of 0 bytes (hard limit `hard_blocks`
// 512-byte blocks) and SIGXFSZ ignored, so writes fail quietly. Every
// record is still written, and the shell has the caller's limit again.
void login_with_file_size_limit(rlim_t hard_blocks)
{
    tk::in_sandbox([hard_blocks](tk::Sandbox& sb) {
        // Two tries leave room for one wrong password and then the right one. FTMP_FILE names the
        // file where the failed attempt must be recorded.
        ASSERT_TRUE(login_test::write_login_site("LOGIN_RETRIES 2\nFTMP_FILE /var/log/btmp\n", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice("/home/alice/limits"));
        // This script is the user's login shell. It prints its own soft and hard limit, which
        // shows what login passed on to the session.
        ASSERT_TRUE(tk::write_file("/home/alice/limits", "#!/bin/sh\necho \"fsize $(ulimit -f) $(ulimit -H -f)\"\n", 0755));
        ASSERT_TRUE(tk::write_file("/var/log/wtmp", ""));
        ASSERT_TRUE(tk::write_file("/var/log/btmp", "", 0600));
        ASSERT_TRUE(tk::write_utmp_file("/run/utmp", {}));
        login_test::LineStart start;
        start.program = tk::install_setuid_copy(tk::built_program("login"));
        start.uid = 1000;
        // Limits and ignored signals survive exec, so login starts with both. If either cannot be
        // set the child exits at once, and the test does not go on with an ordinary limit.
        start.before_exec = [hard_blocks] {
            // The soft limit comes first, then the hard one in bytes: 2048 blocks give 1048576,
            // which the shell's ulimit reports as 2048 again.
            const rlimit caller = {0, hard_blocks * 512};
            if (::setrlimit(RLIMIT_FSIZE, &caller) != 0 || ::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
                ::_exit(120);
        };
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = login_test::start_on_line(pty, {"alice"}, start);
        // The first try takes the name from the arguments. After the failure login asks for it, so
        // the second call sends "alice" as well.
        ASSERT_TRUE(answer(pty, "", "wrong")) << pty.transcript();
        ASSERT_TRUE(pty.expect("Login incorrect")) << pty.transcript();
        ASSERT_TRUE(answer(pty, "alice", password)) << pty.transcript();
        // Login must lift the limit for its own writes yet give the shell the caller's values; for
        // 2048 blocks the line reads "fsize 0 2048".
        EXPECT_TRUE(pty.expect("fsize 0 " + std::to_string(hard_blocks) + "\r\n")) << pty.transcript();
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);

        auto failed = tk::read_utmp_file("/var/log/btmp");
        // The failed attempt is written before any session exists, so this covers a different
        // write from those to utmp and wtmp.
        EXPECT_EQ(failed.size(), 1u) << "the failed attempt: " << ::testing::PrintToString(sb.syslog().messages());
        // The login and, the session over, its logout.
        auto utmp = tk::read_utmp_file("/run/utmp");
        ASSERT_EQ(utmp.size(), 1u);
        EXPECT_EQ(utmp[0].ut_type, DEAD_PROCESS) << "the line's entry is replaced, then freed";
        auto wtmp = tk::read_utmp_file("/var/log/wtmp");
        // The login and the logout; the second must equal the entry left in utmp byte for byte.
        ASSERT_EQ(wtmp.size(), 2u);
        EXPECT_EQ(wtmp[0].ut_type, USER_PROCESS);
        EXPECT_EQ(tk::field(wtmp[0].ut_user), "alice");
        EXPECT_EQ(std::memcmp(&wtmp[1], &utmp[0], sizeof utmp[0]), 0);
    });
}

// The hard limit leaves room here: a process may raise its soft limit up to the hard one without
// special rights.
TEST(LoginUtmp, CallersFileSizeLimitKeepsNoRecordFromBeingWritten)
{
    TK_REQUIRE_ROOT();
    login_with_file_size_limit(2048);
}

TEST(LoginUtmp, CallersZeroHardFileSizeLimitKeepsNoRecordFromBeingWritten)
{
    TK_REQUIRE_ROOT();
    // With a hard limit of 0 the soft limit cannot rise until the hard one does, and that takes
    // CAP_SYS_RESOURCE. A result of 1 means the capability is in the bounding set, so a
    // set-user-ID program can still gain it.
    if (::prctl(PR_CAPBSET_READ, CAP_SYS_RESOURCE) != 1)
        GTEST_SKIP() << "this machine withholds CAP_SYS_RESOURCE, so no program here can raise a hard limit";
    login_with_file_size_limit(0);
}

}  // namespace
