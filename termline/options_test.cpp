// The command line: usage, refused values, accepted forms, and what the
// options change in the run.
#include "options.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "termline_test_support.h"

namespace {

// Compared with standard error as a whole, so a change to the text in show_usage has to be made
// here as well.
const std::string usage =
    "Usage: termline [-8hiLmUw] [-l login_program] [-t timeout] [-I initstring] [-H login_host] "
    "baud_rate,... line [termtype]\n"
    "or\t[-hiLmw] [-l login_program] [-t timeout] [-I initstring] [-H login_host] line "
    "baud_rate,... [termtype]\n";

// Covers both ways into show_usage: too few positional arguments, and a getopt refusal for an
// unknown option or a missing argument.
TEST(CommandLine, BadCommandLinePrintsUsageAtOnce)
{
    TK_REQUIRE_ROOT();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"9600"},
        {"-x", "9600", "tty1"},
        {"9600", "tty1", "-t"},  // an option without its argument
        {"-l"},
    };
    tk::in_sandbox([&](tk::Sandbox& sb) {
        for (const auto& args : cases) {
            SCOPED_TRACE(::testing::PrintToString(args));
            tlt::Start s;
            s.args = args;
            s.nosleep = false;  // no pause even without the preload
            long begin = tlt::monotonic_ms();
            auto res = tlt::run(s);
            EXPECT_LT(tlt::monotonic_ms() - begin, 3000);
            EXPECT_TRUE(res.status.exited && res.status.code == 1) << tk::describe(res.status);
            EXPECT_EQ(res.err, usage);
            EXPECT_EQ(res.out, "");
        }
        // Checked once after the loop: nothing clears the log between cases, so a message from an
        // earlier run would still be here.
        EXPECT_TRUE(sb.syslog().messages().empty());
        EXPECT_TRUE(tk::read_utmp_file("/run/utmp").empty()) << "no login record for a bad command line";
    });
}

// These cases end in error rather than show_usage, so the message goes to the system log. The
// timeouts are zero, negative, without digits and above INT_MAX; the lists fail at the second
// field, at the first, and for holding a tenth speed.
TEST(CommandLine, BadValuesAreLogged)
{
    TK_REQUIRE_ROOT();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-t", "0", "9600", "tty1"}, "bad timeout value: 0"},
        {{"-t", "-5", "9600", "tty1"}, "bad timeout value: -5"},
        {{"-t", "abc", "9600", "tty1"}, "bad timeout value: abc"},
        {{"-t", "99999999999", "9600", "tty1"}, "bad timeout value: 99999999999"},
        {{"9600,9601", "tty1"}, "bad speed: 9601"},
        {{"tty1", "9600,fast"}, "bad speed: fast"},
        {{"tty1", "fast"}, "bad speed: fast"},
        {{"50,75,110,134,150,200,300,600,1200,1800", "tty1"}, "too many alternate speeds"},
    };
    tk::in_sandbox([&](tk::Sandbox& sb) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.message);
            // expect_error_logged wants exactly one line in the log, so the one from the case
            // before has to go.
            sb.syslog().clear();
            tlt::Start s;
            s.args = c.args;
            auto res = tlt::run(s);
            EXPECT_TRUE(res.status.exited && res.status.code == 1) << tk::describe(res.status);
            EXPECT_EQ(res.err, "") << "only the usage text is printed";
            tlt::expect_error_logged(sb, c.message, 0);
        }
    });
}

// Each accepted form reaches the prompt at its first speed and starts the
// login program with "--" and the name.
TEST(CommandLine, AcceptedForms)
{
    TK_REQUIRE_ROOT();
    // Stands for the terminal name, which is known only once the pty of a case is open; the loop
    // below swaps it in.
    const std::string line = "LINE";
    struct Case {
        std::vector<std::string> positional;
        speed_t speed;
    } cases[] = {
        {{"9600", line}, B9600},
        {{line, "9600"}, B9600},
        {{line, "19200baud,2400"}, B19200},
        {{line, ",2400,,1200,"}, B2400},  // the list is second: it does not start with a digit
        {{"4800,50,75,110,134,150,200,300,600", line}, B4800},  // nine speeds
        {{"9600", line, "vt100", "ignored"}, B9600},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.positional));
            tk::Pty pty;
            TLT_OPEN_PTY(pty);
            tlt::Start s;
            s.args = {"-l", tk::recorder_program(), "-i"};
            for (const auto& a : c.positional)
                s.args.push_back(a == line ? pty.line_name() : a);
            auto p = tlt::start(s);
            ASSERT_TRUE(pty.expect(tlt::bare_prompt));
            ASSERT_TRUE(pty.send("guest\r"));
            auto r = tk::wait_recording(p.pid());
            ASSERT_TRUE(r);
            EXPECT_EQ(r->argv, (std::vector<std::string>{tk::recorder_program(), "--", "guest"}));
            EXPECT_EQ(r->ispeed, c.speed);
            EXPECT_EQ(r->tty, pty.slave_path());
            tlt::expect_exit(p, 0);
        }
    });
}

// The extra word is appended after the speeds and the line name, which line_args puts last, so it
// becomes the third positional argument. Without it TERM has to arrive as the test set it; KEEP
// shows that another variable is passed on unchanged.
TEST(CommandLine, ThirdArgumentSetsTerm)
{
    TK_REQUIRE_ROOT();
    struct Case {
        std::vector<std::string> extra;
        std::string term;
    } cases[] = {
        {{"vt100"}, "vt100"},
        {{}, "xterm"},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        for (const auto& c : cases) {
            tk::Pty pty;
            TLT_OPEN_PTY(pty);
            tlt::Start s;
            s.args = tlt::line_args(pty, {"-i"});
            s.args.insert(s.args.end(), c.extra.begin(), c.extra.end());
            s.env = {"TERM=xterm", "KEEP=me"};
            auto p = tlt::start(s);
            ASSERT_TRUE(pty.expect(tlt::bare_prompt));
            ASSERT_TRUE(pty.send("guest\r"));
            auto r = tk::wait_recording(p.pid());
            ASSERT_TRUE(r);
            EXPECT_EQ(r->getenv("TERM"), c.term);
            EXPECT_EQ(r->getenv("KEEP"), "me");
        }
    });
}

// getopt hands over both -l options in order and each overwrites login_program, so the last one
// counts. Had the first one won, there would be no recording to find. With -n no name has to be
// typed.
TEST(CommandLine, LaterOptionWins)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        tlt::Start s;
        s.args = {"-l", "/nonexistent/login", "-n"};
        auto rest = tlt::line_args(pty);  // names the recorder with a second -l
        s.args.insert(s.args.end(), rest.begin(), rest.end());
        auto p = tlt::start(s);
        auto r = tk::wait_recording(p.pid());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->argv[0], tk::recorder_program());
    });
}

// -i is not given, so the banner flag is still on; -n alone has to keep both banner and prompt off
// the line.
TEST(CommandLine, NoNameStartsLoginWithDashDashOnly)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        tlt::Start s;
        s.args = tlt::line_args(pty, {"-n"});
        auto p = tlt::start(s);
        auto r = tk::wait_recording(p.pid());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->argv, (std::vector<std::string>{tk::recorder_program(), "--"}));
        tlt::expect_exit(p, 0);
        pty.read_for(200);
        EXPECT_EQ(pty.transcript(), "\r\n") << "no banner, no prompt; the last newline is mapped";
    });
}

// The decoded init string is the first thing on the line.
TEST(CommandLine, InitStringIsSentFirst)
{
    TK_REQUIRE_ROOT();
    // The C++ literals double each backslash, so the first argument is ATZ\015, where octal 015 is
    // a carriage return. Octal 101 is 'A'; octal 777 is 511, of which one byte keeps 0xff, and the
    // 0 after it is a plain character. The expected literal is split because "\xff0" would be read
    // as a single hex escape.
    struct Case {
        const char* arg;
        std::string sent;
    } cases[] = {
        {"ATZ\\015", "ATZ\r"},
        {"a\\\\b", "a\\b"},
        {"ab\\q", "ab"},
        {"\\101\\7770", std::string("A\xff" "0")},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.arg);
            tk::Pty pty;
            TLT_OPEN_PTY(pty);
            tlt::Start s;
            s.args = tlt::line_args(pty, {"-i", "-I", c.arg});
            auto p = tlt::start(s);
            ASSERT_TRUE(pty.expect(tlt::bare_prompt));
            // The whole transcript is compared, so nothing may come before the init string or
            // between it and the prompt.
            EXPECT_EQ(pty.transcript(), c.sent + tlt::bare_prompt);
        }
    });
}

// Passes its own -l because line_args would name the recorder, and -n so that the exec is tried
// without a name being typed. The log entry has to carry the pid of the started process.
TEST(CommandLine, LoginProgramThatCannotStart)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        tlt::Start s;
        s.args = {"-n", "-l", "/nonexistent/login", "9600", pty.line_name()};
        auto p = tlt::start(s);
        tlt::expect_exit(p, 1);
        tlt::expect_error_logged(sb, pty.line_name() + ": can't exec /nonexistent/login: No such file or directory",
                                 p.pid());
        pty.read_for(100);
        EXPECT_EQ(pty.transcript(), "\r\n") << "the failure is not shown on the line";
    });
}

TEST(CommandLine, TimeoutEndsTheWaitForAName)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        tlt::Start s;
        s.args = tlt::line_args(pty, {"-i", "-t", "1"});
        auto p = tlt::start(s);
        ASSERT_TRUE(pty.expect(tlt::bare_prompt));
        // There is no carriage return: a half-typed name must not stop the timer.
        ASSERT_TRUE(pty.send("gue"));
        auto st = p.wait(5000);
        // SIGALRM itself ends the process, so the status holds a signal and not an exit code.
        EXPECT_EQ(st.signal, SIGALRM) << tk::describe(st);
        EXPECT_TRUE(tk::recordings().empty());

        // A name in time cancels the alarm: the login program outlives it.
        ASSERT_TRUE(tk::set_recorder_mode("wait"));
        tk::Pty pty2;
        TLT_OPEN_PTY(pty2);
        s.args = tlt::line_args(pty2, {"-i", "-t", "1"});
        auto q = tlt::start(s);
        ASSERT_TRUE(pty2.expect(tlt::bare_prompt));
        ASSERT_TRUE(pty2.send("guest\r"));
        ASSERT_TRUE(pty2.expect("recorder waiting"));
        // Waits past the one-second limit for text that is not expected to come. A pending alarm
        // survives exec, so one left running would kill the login program in this time.
        EXPECT_FALSE(pty2.expect("never", 1500));
        EXPECT_TRUE(q.running());
        ASSERT_TRUE(pty2.send("\r"));
        tlt::expect_exit(q, 0);
    });
}

}  // namespace
