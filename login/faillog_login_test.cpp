// Failure records kept by the login program, end to end. The program holds
// the account record only after the first pass has opened the session, so
// the per-user records take part in authentication on the pass repeated in
// a subsystem root; the file of failed attempts is written on every pass.
#include <sys/stat.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "records_site_test_support.h"
#include "testkit.h"

namespace {

using login_test::answer;
using login_test::password;

// The expected file size and the log text naming UID 1000 both rest on this number: the record
// starts at byte 24000, and a file that ends with it is 24 × 1001 = 24024 bytes long.
constexpr uid_t kAlice = 1000;

// Copies the nine characters of the terminal name without a terminating null, as the field on disk
// needs none. That name is what the report shows as long as no new failure has replaced it.
tk::FailRecord record(int16_t failures, int16_t limit, int32_t last_time, int32_t lock_seconds)
{
    tk::FailRecord r;
    r.failures = failures;
    r.limit = limit;
    std::memcpy(r.terminal, "/dev/tty1", 9);
    r.last_time = last_time;
    r.lock_seconds = lock_seconds;
    return r;
}

// Narrowed to the 32 bits of last_time, so that times can be added and compared without mixing
// types.
int32_t now()
{
    return static_cast<int32_t>(::time(nullptr));
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Two failures at a limit of one with no lock time is a lock for good, so a first pass that looked
// at the record would refuse the right password. One wrong and one right attempt follow, which
// would otherwise add to the count and then reset it.
TEST(LoginFailRecords, FirstPassLeavesThemAlone)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(login_test::write_login_site("FAILLOG_ENAB yes\n", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        // A record that would lock the account and would be reported.
        const tk::FailRecord locked = record(2, 1, now(), 0);
        ASSERT_TRUE(tk::write_fail_record("/var/log/faillog", kAlice, locked));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        // The name is given on the command line, so the first answer carries only a password.
        // After the failure the name has to be given again.
        auto p = login_test::start_on_line(pty, {"--", "alice"});
        ASSERT_TRUE(answer(pty, "", "wrong")) << pty.transcript();
        ASSERT_TRUE(pty.expect("Login incorrect"));
        ASSERT_TRUE(answer(pty, "alice", password)) << pty.transcript();
        auto r = login_test::take_recording();
        ASSERT_TRUE(r) << pty.transcript();
        // Shows that this was not a hushed login, so the missing report below cannot be put down
        // to that.
        EXPECT_EQ(r->getenv("HUSHLOGIN"), "FALSE");
        EXPECT_TRUE(p.wait().exited);
        auto after = tk::read_fail_record("/var/log/faillog", kAlice);
        ASSERT_TRUE(after);
        // Comparing all 24 bytes also catches a changed time or terminal, not just a changed
        // count.
        EXPECT_EQ(std::memcmp(&*after, &locked, sizeof locked), 0) << "neither noted nor reset";
        EXPECT_FALSE(contains(pty.transcript(), "since last login")) << pty.transcript();
        for (const auto& m : sb.syslog().messages())
            EXPECT_FALSE(contains(m, "exceeded failure limit")) << m;
    });
}

// Each case passes the outer login with the right password and then answers the inner one from its
// own list. The records are placed and read back under the subsystem root, because that is the
// file the repeated pass sees as /var/log/faillog.
TEST(LoginFailRecords, RepeatedPassChecksNotesResetsAndReports)
{
    TK_REQUIRE_ROOT();
    const std::string faillog = std::string(login_test::subsystem_root) + "/var/log/faillog";
    struct Case {
        const char* what;
        std::string defs;
        std::optional<tk::FailRecord> disk;  // none: no file; a negative last_time is seconds ago
        bool empty_file;                     // the file holds no record at all
        std::vector<std::string> passwords;  // answered on the inner pass, in order
        bool shell_starts;
        std::optional<int16_t> want_failures;  // on disk afterwards; none: no record
        std::vector<std::string> want_output;  // in this order
        std::vector<std::string> unwanted_output;
        std::vector<std::pair<int, std::string>> want_log;
    };
    // (The origin text of log lines begins with its own space.)
    const std::string two_tries = "FAILLOG_ENAB yes\nLOGIN_RETRIES 2\n";
    // With one try the first refusal ends the program, so the count on disk shows the effect of
    // exactly one attempt.
    const std::string one_try = "FAILLOG_ENAB yes\nLOGIN_RETRIES 1\n";
    // The lock cases sit on both sides of the 600 seconds. At 599 seconds the account is still
    // locked, and the refused login is itself noted, so 5 becomes 6 even with the right password.
    // At 601 seconds the login succeeds, the count goes to 0 and the report still speaks of the 5
    // that were read. In the first case the wrong password makes 0 into 1, which is reported as "1
    // failure" after the reset.
    const Case cases[] = {
        {"failure counted, then reset and reported", two_tries, record(0, 0, 0, 0), false, {"wrong", password}, true, 0,
         {"Login incorrect", "1 failure since last login.\r\nLast was ", " on /dev/pts/"},
         {"re-enabled"}, {}},
        {"locked: even the right password is refused", one_try, record(5, 3, -599, 600), false, {password}, false, 6,
         {"Login incorrect", "Maximum number of tries exceeded (1)"}, {},
         {{LOG_CRIT, "exceeded failure limit for `alice'  on '/dev/pts/0'"}}},
        {"lock time passed", one_try, record(5, 3, -601, 600), false, {password}, true, 0,
         {"5 failures since last login.\r\nLast was ", " on /dev/tty1.\r\n",
          "Warning: login re-enabled after temporary lockout.\r\n"},
         {},
         {{LOG_WARNING, "login 'alice' re-enabled after temporary lockout (5 failures)"}}},
        {"locked until reset", one_try, record(3, 3, -100000, 0), false, {password}, false, 4,
         {"Login incorrect"}, {}, {{LOG_CRIT, "exceeded failure limit for `alice'  on '/dev/pts/0'"}}},
        {"count saturates", one_try, record(32767, 0, 0, 0), false, {"wrong"}, false, 32767, {"Login incorrect"}, {}, {}},
        {"record past the end of the file", one_try, std::nullopt, true, {"wrong"}, false, 1, {"Login incorrect"}, {}, {}},
        {"no file: no check, no note, no report", two_tries, std::nullopt, false, {"wrong", password}, true, std::nullopt,
         {"Login incorrect"}, {"since last login"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tk::in_sandbox([&](tk::Sandbox& sb) {
            ASSERT_TRUE(login_test::write_login_site(c.defs, tk::pam_stack_unix()));
            ASSERT_TRUE(login_test::make_subsystem_root(tk::pam_stack_unix()));
            if (c.empty_file) {
                ASSERT_TRUE(tk::write_file(faillog, ""));
            } else if (c.disk) {
                // The table is constant, so the relative time is resolved in a copy, as late as
                // possible before the login starts.
                tk::FailRecord disk = *c.disk;
                // A value of -599 becomes the time 599 seconds ago. Zero is left alone and stands
                // for the epoch itself.
                if (disk.last_time < 0)
                    disk.last_time += now();  // seconds ago, counted from now
                ASSERT_TRUE(tk::write_fail_record(faillog, kAlice, disk));
            }
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            auto p = login_test::start_on_line(pty, {"--", "alice"});
            // Only this right password leads to the inner pass; a wrong one here would be judged
            // without the failure records.
            ASSERT_TRUE(answer(pty, "", password)) << "outer pass: " << pty.transcript();
            // The inner pass starts with the name already known, so its first answer has no name
            // either. Later ones follow a failure and must give it.
            for (size_t i = 0; i < c.passwords.size(); ++i)
                ASSERT_TRUE(answer(pty, i == 0 ? "" : "alice", c.passwords[i])) << pty.transcript();
            if (c.shell_starts) {
                EXPECT_TRUE(login_test::take_recording()) << pty.transcript();
            }
            // Exit code 0 is expected in every case, also where the tries run out and no shell
            // starts.
            auto st = p.wait();
            EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
            // Collects what is still waiting in the terminal after the program has ended, so that
            // the transcript is complete before it is searched.
            pty.read_for(100);
            const std::string out = pty.transcript();
            // The search position moves past each match, which enforces the order: the report's "1
            // failure since last login" counts only when it comes after "Login incorrect".
            size_t at = 0;
            for (const auto& part : c.want_output) {
                const size_t found = out.find(part, at);
                EXPECT_NE(found, std::string::npos) << part << "\n--- in ---\n" << out;
                if (found != std::string::npos)
                    at = found + part.size();
            }
            for (const auto& part : c.unwanted_output)
                EXPECT_FALSE(contains(out, part)) << part << "\n--- in ---\n" << out;
            for (const auto& [severity, message] : c.want_log) {
                auto line = login_test::log_line(sb, message);
                ASSERT_TRUE(line) << message << "\n--- after ---\n" << out << ::testing::PrintToString(sb.syslog().messages());
                EXPECT_EQ(line->severity, severity) << message;
            }
            auto after = tk::read_fail_record(faillog, kAlice);
            // With no file there is nothing to read back. The note after the wrong password must
            // not have created one.
            if (!c.want_failures) {
                EXPECT_NE(::access(faillog.c_str(), F_OK), 0) << "the file is never created";
                // Leaves only the function run in this sandbox; the loop goes on with the next
                // case.
                return;
            }
            ASSERT_TRUE(after);
            EXPECT_EQ(after->failures, *c.want_failures);
            // The note for user ID 1000 into an empty file must write at byte 24000 and not at the
            // start.
            if (c.empty_file) {
                struct stat st{};
                ASSERT_EQ(::stat(faillog.c_str(), &st), 0);
                EXPECT_EQ(st.st_size, 24 * (kAlice + 1)) << "the file grows to hold the record";
            }
            // Terminal and time are checked only where a failure was added to a stored record and
            // not reset afterwards, which leaves the two locked cases. A saturated count stays
            // equal and is skipped, and so is a count reset to 0.
            if (c.disk && after->failures != c.disk->failures && after->failures != 0) {
                EXPECT_EQ(std::string(after->terminal, 10), "/dev/pts/0");
                // The stored times of the locked cases lie at least 599 seconds back, so a margin
                // of 30 seconds tells a fresh time from an old one and still allows for a slow
                // run.
                EXPECT_GE(after->last_time, now() - 30);
            }
        });
    }
}

// A failure file that cannot be opened must not shut users out: the check logs a warning and lets
// the login through.
TEST(LoginFailRecords, UnopenableFileIsLoggedAndTheLoginGoesOn)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(login_test::write_login_site("FAILLOG_ENAB yes\n", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::make_subsystem_root(tk::pam_stack_unix()));
        // A directory in place of the file exists, so this is not the silent case of a missing
        // file, but opening it for writing fails.
        ASSERT_EQ(::mkdir((std::string(login_test::subsystem_root) + "/var/log/faillog").c_str(), 0755), 0);
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = login_test::start_on_line(pty, {"--", "alice"});
        // The same answer twice: the first for the outer pass, the second for the repeated one,
        // where the file is consulted.
        ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
        ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
        EXPECT_TRUE(login_test::take_recording()) << pty.transcript();
        // The message carries the path as seen inside the subsystem root, without the prefix used
        // to create the directory above.
        auto line = login_test::log_line(
            sb, "Can't open the faillog file (/var/log/faillog) to check UID 1000. User access authorized.");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->severity, LOG_WARNING);
        EXPECT_TRUE(p.wait().exited);
    });
}

// No subsystem root is set up here, so the single first pass has to write the records. Two
// failures and one success must leave two records, as a successful login adds none.
TEST(LoginFailRecords, FailedAttemptsFileGetsOneRecordPerFailure)
{
    TK_REQUIRE_ROOT();
    for (const bool file_exists : {true, false}) {
        SCOPED_TRACE(file_exists ? "file exists" : "no file");
        tk::in_sandbox([&](tk::Sandbox&) {
            ASSERT_TRUE(login_test::write_login_site("FTMP_FILE /var/log/btmp\n", tk::pam_stack_unix()));
            ASSERT_TRUE(login_test::add_alice());
            // The file has to exist beforehand for anything to be recorded; the run without it
            // checks that it is not created.
            if (file_exists) {
                ASSERT_TRUE(tk::write_file("/var/log/btmp", "", 0600));
            }
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            auto p = login_test::start_on_line(pty, {"--", "alice"});
            ASSERT_TRUE(answer(pty, "", "wrong")) << pty.transcript();
            // This name has no account. People sometimes type a password at the name prompt, and
            // such text must not end up in the file.
            ASSERT_TRUE(answer(pty, "mallory", "wrong")) << pty.transcript();
            ASSERT_TRUE(answer(pty, "alice", password)) << pty.transcript();
            EXPECT_TRUE(login_test::take_recording()) << pty.transcript();
            EXPECT_TRUE(p.wait().exited);
            if (!file_exists) {
                EXPECT_NE(::access("/var/log/btmp", F_OK), 0);
                return;
            }
            auto failures = tk::read_utmp_file("/var/log/btmp");
            ASSERT_EQ(failures.size(), 2u);
            const char* users[] = {"alice", "UNKNOWN"};  // names that are no account are not shown
            for (size_t i = 0; i < 2; ++i) {
                // The failed attempts are stored as ordinary user entries although no session was
                // opened for them.
                EXPECT_EQ(failures[i].ut_type, USER_PROCESS);
                EXPECT_EQ(tk::field(failures[i].ut_user), users[i]);
                EXPECT_EQ(tk::field(failures[i].ut_line), pty.line_name());
                EXPECT_EQ(tk::field(failures[i].ut_id), login_test::line_entry_id);
                // Both records carry the process ID of the one login program, which handles all
                // three attempts itself.
                EXPECT_EQ(failures[i].ut_pid, p.pid());
            }
        });
    }
}

}  // namespace
