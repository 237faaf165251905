// The login program end to end: real PAM stacks, a pty, the recorder as the
// user's shell, log lines from the sandbox's /dev/log.
#include <dirent.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "login.h"
#include "records_site_test_support.h"
#include "login_test_support.h"
#include "testkit.h"

namespace {

using Strings = std::vector<std::string>;
using login_test::answer;
using login_test::log_line;
using login_test::start_login;

// Logs in at the prompt and compares what the recorder noted as the user's shell: ids, groups,
// directory, environment and terminal. The shell is then held open, so the test can tell a session
// closed too early from one closed after the shell has ended.
TEST(Login, PasswordLoginStartsTheShellWithTheSessionEnvironment)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(login_test::write_login_site("LOGIN_RETRIES 3\n", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        // In this mode the recorder announces itself with "recorder waiting" and stays until a
        // newline arrives. Without it the shell could be gone before the check below that the
        // session is still open.
        ASSERT_TRUE(tk::set_recorder_mode("wait"));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        // The inherited entries fall into two groups. TERM, LANG, TZ and HZ have to come through
        // unchanged; FOO, IFS, LD_LIBRARY_PATH and LC_ALL have to vanish, and PATH, HOME and SHELL
        // have to be replaced by login's own values.
        auto p = start_login(pty, {},
                             {"TERM=vt100", "LANG=C.UTF-8", "TZ=UTC", "HZ=100", "FOO=bar", "PATH=/evil",
                              "HOME=/evil", "LD_LIBRARY_PATH=/evil", "IFS=x", "LC_ALL=/tmp/x", "SHELL=/evil"});
        ASSERT_TRUE(answer(pty, "alice", login_test::password)) << pty.transcript();
        ASSERT_TRUE(pty.expect("recorder waiting")) << pty.transcript();
        auto r = tk::wait_recording();
        ASSERT_TRUE(r);
        // The dash in front of the program name is the convention by which a shell knows that it
        // is a login shell.
        EXPECT_EQ(r->argv, Strings{"-recorder"});
        // Real, effective and saved ids are checked one by one, because a saved user id left at 0
        // would let the shell switch back to root.
        EXPECT_EQ(r->ruid, 1000u);
        EXPECT_EQ(r->euid, 1000u);
        EXPECT_EQ(r->suid, 1000u);
        EXPECT_EQ(r->rgid, 1000u);
        EXPECT_EQ(r->egid, 1000u);
        EXPECT_EQ(r->sgid, 1000u);
        auto groups = r->groups;
        // The kernel promises no order for the group list, so it is sorted first. The primary
        // group 1000 and the supplementary group 1100 must both be there, and no group left over
        // from root.
        std::sort(groups.begin(), groups.end());
        EXPECT_EQ(groups, (std::vector<gid_t>{1000, 1100}));
        EXPECT_EQ(r->cwd, "/home/alice");
        // The order counts too: first the inherited entries that survive, in their old order, then
        // the account's entries, PATH and HUSHLOGIN. PATH is the built-in default here, as the
        // definitions set LOGIN_RETRIES and nothing else.
        EXPECT_EQ(r->env, (Strings{"TERM=vt100", "LANG=C.UTF-8", "TZ=UTC", "HZ=100", "HOME=/home/alice",
                                   "SHELL=" + tk::recorder_program(), "USER=alice", "LOGNAME=alice",
                                   "PATH=/bin:/usr/bin", "HUSHLOGIN=FALSE"}));
        EXPECT_TRUE(r->on_tty);
        EXPECT_EQ(r->tty, pty.slave_path());

        // The parent closes the session once the shell has ended.
        EXPECT_FALSE(sb.syslog().wait_for("pam_unix(login:session): session closed for user alice", 200));
        // The newline releases the waiting recorder. The process waited for next is the parent,
        // which ends with status 0 after it has seen the shell go.
        ASSERT_TRUE(pty.send("\n"));
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st) << pty.transcript();
        EXPECT_TRUE(log_line(sb, "pam_unix(login:session): session closed for user alice"));
    });
}

}  // namespace

namespace {

// The text for a root caller. An ordinary user gets its first line alone, as the "-x" row with
// as_user set shows. Standard error is compared as a whole, so any change of the wording must be
// made here as well.
const char* const root_usage =
    "Usage: login [-p] [name]\n"
    "       login [-p] [-h host] [-f name]\n"
    "       login [-p] -r host\n";

// One run of login with pipes as its standard streams. Standard output has to stay empty in every
// row, so the struct has no field for it.
struct RefusalCase {
    // Must hold at least one argument, since the label in the failure messages is taken from the
    // first one.
    Strings args;
    bool as_user;  // the set-user-ID copy run by uid 1000, else root
    int status;
    std::string err;
};

// Runs login once per row and compares exit status and both output streams. No row gets as far as
// a prompt: it ends at the options, at the permission check or at the terminal check.
TEST(Login, OptionErrorsAndRefusals)
{
    TK_REQUIRE_ROOT();
    // A value glued to its option (-hhost) and bundled flags (-pf) are usage errors, even after
    // the name. So are -f and -h without a value, and -r together with -h, -f or a name. For uid
    // 1000 the options -h, -f and -r are well formed but denied, which gives a different message
    // from the usage text.
    const RefusalCase cases[] = {
        {{"-hhost"}, false, 1, root_usage},
        {{"-pf", "alice"}, false, 1, root_usage},
        {{"alice", "-pf"}, false, 1, root_usage},
        {{"-x"}, false, 1, root_usage},
        {{"-r", "far", "-h", "far"}, false, 1, root_usage},
        {{"-r", "far", "-f", "alice"}, false, 1, root_usage},
        {{"-r", "far", "alice"}, false, 1, root_usage},
        {{"-f"}, false, 1, root_usage},
        {{"-h"}, false, 1, root_usage},
        {{"-x"}, true, 1, "Usage: login [-p] [name]\n"},
        {{"-h", "far"}, true, 1, "login: Permission denied.\n"},
        {{"-f", "alice"}, true, 1, "login: Permission denied.\n"},
        {{"-r", "far"}, true, 1, "login: Permission denied.\n"},
        // Past "--" nothing is an option; the run then ends at the terminal
        // check (standard streams are pipes here), silently.
        {{"--", "-hfoo"}, false, 1, ""},
        {{"-p", "-d", "x", "alice"}, false, 1, ""},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        // The set-user-ID copy gives a process with real uid 1000 and effective uid 0. The plain
        // program run by uid 1000 would stop earlier, at the check for effective root, and the
        // rows for a user would never reach the options.
        const std::string setuid_copy = tk::install_setuid_copy(tk::built_program("login"));
        for (const auto& c : cases) {
            tk::SpawnOptions o;
            o.argv = {c.as_user ? setuid_copy : tk::built_program("login")};
            o.argv.insert(o.argv.end(), c.args.begin(), c.args.end());
            o.env = login_test::plain_env();
            if (c.as_user) {
                o.uid = 1000;
                o.gid = 1000;
            }
            auto r = tk::run(o);
            const std::string label = c.args.front() + (c.as_user ? " (user)" : " (root)");
            EXPECT_TRUE(r.status.exited && r.status.code == c.status) << label << ": " << tk::describe(r.status);
            EXPECT_EQ(r.err, c.err) << label;
            EXPECT_EQ(r.out, "") << label;
        }
    });
}

// Covers two checks on the caller in the order they are made. The plain program run by uid 1000
// fails the first; the set-user-ID copy passes it and so gets to the second.
TEST(Login, CallerChecks)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        // Without effective root nothing can work.
        tk::SpawnOptions o;
        o.argv = {tk::built_program("login"), "alice"};
        o.env = login_test::plain_env();
        o.uid = 1000;
        o.gid = 1000;
        auto r = tk::run(o);
        EXPECT_TRUE(r.status.exited && r.status.code == 1) << tk::describe(r.status);
        EXPECT_EQ(r.err, "login: Cannot possibly work without effective root\n");

        // A user on a terminal but without a login record of this process.
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        tk::SpawnOptions u;
        // Effective root comes from the file's set-user-ID bit, while the real uid stays 1000.
        // That real uid is what makes login insist on a login record, as the root runs in the
        // other tests show.
        u.argv = {tk::install_setuid_copy(tk::built_program("login")), "alice"};
        u.env = login_test::plain_env();
        u.uid = 1000;
        u.gid = 1000;
        // This run needs a terminal: with pipes it would end silently at the terminal check and
        // never reach the one for the record.
        auto p = pty.spawn(u);
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 1) << tk::describe(st);
        // The terminal turns the program's "\n" into "\r\n", which is why texts read from the pty
        // carry both while those read from a pipe have the newline alone.
        EXPECT_EQ(pty.read_for(200), "No utmp entry.  You must exec \"login\" from the lowest level \"sh\"\r\n");
    });
}

}  // namespace

namespace {

// Logs in with wrong passwords until the program gives up.
TEST(Login, WrongPasswordsUpToTheRetryLimit)
{
    TK_REQUIRE_ROOT();
    // The tries field is the limit that results from the setting: 3 stays 3, 0 still allows one
    // try, and a missing setting gives the default of 3.
    struct Case {
        const char* defs;
        unsigned tries;
    } cases[] = {{"LOGIN_RETRIES 3\n", 3}, {"LOGIN_RETRIES 0\n", 1}, {"", 3}};
    for (const auto& c : cases) {
        tk::in_sandbox([&](tk::Sandbox& sb) {
            ASSERT_TRUE(login_test::write_login_site(c.defs, tk::pam_stack_unix()));
            ASSERT_TRUE(login_test::add_alice());
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            auto p = start_login(pty, {});
            // After a failure login asks for the name again, so both name and password are typed
            // in every round.
            for (unsigned i = 0; i < c.tries; ++i) {
                ASSERT_TRUE(answer(pty, "alice", "wrong")) << pty.transcript();
                ASSERT_TRUE(pty.expect("\r\nLogin incorrect\r\n")) << pty.transcript();
            }
            ASSERT_TRUE(pty.expect("Maximum number of tries exceeded (" + std::to_string(c.tries) + ")\r\n"))
                << pty.transcript();
            auto st = p.wait();
            EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
            // Nothing may follow the closing message, in particular no further name prompt.
            EXPECT_EQ(pty.unread(), "");

            const std::string origin = " on '" + pty.slave_path() + "'";
            // The last failure gets its own line before the final one. With a limit of 3 that
            // makes four lines: FAILED LOGIN (1), (2) and (3), then TOO MANY LOGIN TRIES (3).
            Strings expected;
            for (unsigned i = 1; i <= c.tries; ++i)
                expected.push_back("FAILED LOGIN (" + std::to_string(i) + ")" + origin +
                                   " FOR 'alice', Authentication failure");
            expected.push_back("TOO MANY LOGIN TRIES (" + std::to_string(c.tries) + ")" + origin + " FOR 'alice'");
            // Waits for the line that is sent last. Once it has arrived the earlier ones are there
            // as well, and the list can be read without racing the log.
            ASSERT_TRUE(log_line(sb, expected.back()));
            Strings seen;
            for (const auto& l : sb.syslog().lines()) {
                // PAM modules log under the program's identity too.
                const bool from_pam = l.message.rfind("pam_", 0) == 0 || l.message.rfind("PAM ", 0) == 0;
                // Ident and process id together pick out the lines of this very process; what
                // remains must match the expected list in content, order and number.
                if (l.ident == "login" && l.pid == p.pid() && !from_pam) {
                    seen.push_back(l.message);
                    EXPECT_EQ(l.severity, LOG_NOTICE) << l.message;
                    EXPECT_EQ(l.facility, LOG_AUTHPRIV) << l.message;
                }
            }
            EXPECT_EQ(seen, expected) << c.defs;
        });
    }
}

// One failed try per row, then the exact log line. A limit of 1 makes the program end by itself
// after that try. The rows name /dev/pts/0, so the pty has to be the first one opened in its
// sandbox.
TEST(Login, NamesInFailureLogs)
{
    TK_REQUIRE_ROOT();
    struct Case {
        const char* defs;
        Strings args;
        const char* typed;  // at the name prompt, or null when given as argument
        // The whole message. The host of 300 characters shows the cut: 200 of them are logged,
        // while the name after it stays complete.
        std::string logged;
        // False where login fails without asking for a password; answer() would then wait for a
        // prompt that does not come.
        bool asks_password = true;
    } cases[] = {
        {"LOGIN_RETRIES 1\n", {}, "mallory", "FAILED LOGIN (1) on '/dev/pts/0' FOR 'UNKNOWN', Authentication failure"},
        {"LOGIN_RETRIES 1\nLOG_UNKFAIL_ENAB yes\n", {}, "mallory",
         "FAILED LOGIN (1) on '/dev/pts/0' FOR 'mallory', Authentication failure"},
        {"LOGIN_RETRIES 1\n", {"-h", "far.example", "alice"}, nullptr,
         "FAILED LOGIN (1) on '/dev/pts/0' from 'far.example' FOR 'alice', Authentication failure"},
        // After "--" a name that looks like an option is only a name (one
        // that pam_unix refuses outright): no pre-authentication.
        {"LOGIN_RETRIES 1\nLOG_UNKFAIL_ENAB yes\n", {"--", "-froot"}, nullptr,
         "FAILED LOGIN (1) on '/dev/pts/0' FOR '-froot', Authentication failure", false},
        {"LOGIN_RETRIES 1\n", {"-h", std::string(300, 'h'), "alice"}, nullptr,
         "FAILED LOGIN (1) on '/dev/pts/0' from '" + std::string(200, 'h') +
             "' FOR 'alice', Authentication failure"},
    };
    for (const auto& c : cases) {
        tk::in_sandbox([&](tk::Sandbox& sb) {
            ASSERT_TRUE(login_test::write_login_site(c.defs, tk::pam_stack_unix()));
            ASSERT_TRUE(login_test::add_alice());
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            auto p = start_login(pty, c.args);
            if (c.asks_password) {
                // An empty name stands for one already given on the command line, where login goes
                // straight to the password prompt.
                ASSERT_TRUE(answer(pty, c.typed ? c.typed : "", "wrong")) << pty.transcript();
            }
            auto st = p.wait();
            EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
            EXPECT_TRUE(log_line(sb, c.logged)) << c.logged;
        });
    }
}

// The command line of a process can be read through /proc while it runs, so login has to wipe the
// name from its arguments. The assignment X=1 must survive, which shows that the name alone is
// removed.
TEST(Login, NameLeavesTheProcessArguments)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = start_login(pty, {"alice", "X=1"});
        // The arguments may be read only after this prompt. Before it, login might not yet have
        // got to wiping the name.
        ASSERT_TRUE(pty.expect("Password: "));
        auto cmdline = tk::read_file("/proc/" + std::to_string(p.pid()) + "/cmdline");
        ASSERT_TRUE(cmdline);
        // The arguments in cmdline are separated by null bytes. Searching the std::string covers
        // all of them, where a C string search would stop after the first.
        EXPECT_EQ(cmdline->find("alice"), std::string::npos);
        EXPECT_NE(cmdline->find("X=1"), std::string::npos);
    });
}

// Calls the function directly, so it needs neither root nor a sandbox. The longest result is 5
// characters up to the first quoted field, 100 of the terminal, 8 between the fields, 200 of the
// host and a closing quote: 314 and the terminating null, well within the 512 here.
TEST(Login, OriginTextIsCutToItsFields)
{
    char out[512];
    make_origin_text(out, sizeof out, "/dev/ttyS0", "");
    EXPECT_STREQ(out, " on '/dev/ttyS0'");
    // With "/dev/" in front this makes 155 characters. The cut at 100 counts the prefix, so 95 of
    // the letters remain.
    const std::string tty = "/dev/" + std::string(150, 't');
    const std::string host(300, 'h');
    make_origin_text(out, sizeof out, tty.c_str(), host.c_str());
    EXPECT_EQ(std::string(out), " on '" + tty.substr(0, 100) + "' from '" + host.substr(0, 200) + "'");
}

}  // namespace

namespace {

// One login whose PAM stack is set up to give a chosen result in one phase, with the traces this
// must leave on the terminal and in the log.
struct PamCase {
    std::string label;
    std::string stack;
    Strings args;
    // The ends differ: 99 when PAM asks for an abort, 0 when the tries are used up, and 1 when a
    // later step refuses the user or the account is missing.
    int status;
    std::string terminal;  // expected on the terminal before the end
    std::string logged;    // a line of the program (error level unless noted)
    int severity = LOG_ERR;
};

// Lets the phases fail one at a time: authentication, password change, account, session and
// credentials. Nothing is typed in any row, because the stacks used here ask no questions.
TEST(Login, PamResults)
{
    TK_REQUIRE_ROOT();
    // In the maxtries row the count is 1 although the default limit is 3: PAM_MAXTRIES ends the
    // loop at once. In the last row every PAM phase succeeds for a name without an account, so the
    // failure comes from login's own lookup after the session, and the log says UNKNOWN instead of
    // the name.
    const PamCase cases[] = {
        {"abort", tk::pam_stack_debug("auth=abort"), {"alice"}, 99, "login: abort requested by PAM\r\n",
         "PAM_ABORT returned from pam_authenticate()"},
        {"maxtries", tk::pam_stack_debug("auth=maxtries"), {"alice"}, 0, "Maximum number of tries exceeded (1)\r\n",
         "TOO MANY LOGIN TRIES (1) on '/dev/pts/0' FOR 'alice'", LOG_NOTICE},
        {"expired password, change refused", tk::pam_stack_debug("acct=new_authtok_reqd chauthtok=authtok_err"),
         {"alice"}, 1, "\r\nAuthentication token manipulation error\r\n", "Authentication token manipulation error"},
        {"account refused", tk::pam_stack_debug("acct=acct_expired"), {"alice"}, 1,
         "\r\nUser account has expired\r\n", "User account has expired"},
        {"session refused", tk::pam_stack_debug("open_session=session_err"), {"alice"}, 1,
         "\r\nCannot make/remove an entry for the specified session\r\n",
         "Cannot make/remove an entry for the specified session"},
        {"credentials refused", tk::pam_stack_debug("cred=cred_err"), {"alice"}, 1,
         "\r\nFailure setting user credentials\r\n", "Failure setting user credentials"},
        {"no account after the session", tk::pam_stack_permit(), {"-f", "ghost"}, 1, "", "cannot find user UNKNOWN"},
    };
    for (const auto& c : cases) {
        tk::in_sandbox([&](tk::Sandbox& sb) {
            ASSERT_TRUE(login_test::write_login_site("", c.stack));
            ASSERT_TRUE(login_test::add_alice());
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            auto p = start_login(pty, c.args);
            auto st = p.wait();
            EXPECT_TRUE(st.exited && st.code == c.status) << c.label << ": " << tk::describe(st);
            // Collects what is still waiting in the pty after the process has ended; the
            // transcript is complete only then.
            pty.read_for(100);
            // Only the end is compared, since other output may come before the message. An empty
            // expected text fits every transcript, so for the last row the status and the log line
            // decide.
            EXPECT_TRUE(pty.transcript().ends_with(c.terminal)) << c.label << ":\n" << pty.transcript();
            auto line = log_line(sb, c.logged);
            ASSERT_TRUE(line) << c.label << ": " << c.logged;
            EXPECT_EQ(line->severity, c.severity) << c.label;
            // The line must come from the process that was started, not from a forked child.
            EXPECT_EQ(line->pid, p.pid()) << c.label;
            EXPECT_TRUE(tk::wait_recording(0, 0) == std::nullopt) << c.label << ": no shell may start";
        });
    }
}

// A PAM session is closed only when one was opened: the ends before the
// session (too many tries, PAM_ABORT) end the handle without closing one.
// pam_exec, stacked in front of each phase, writes down every call PAM makes.
TEST(Login, PamSessionIsClosedOnlyWhenItWasOpened)
{
    TK_REQUIRE_ROOT();
    // An "optional" module does not decide the result while other modules of the phase do, so
    // recording leaves the outcome alone. Standing first, it also runs when a later module refuses
    // the user.
    const std::string record = "auth optional pam_exec.so /etc/pam-calls\n";
    const std::string record_session = "session optional pam_exec.so /etc/pam-calls\n";
    struct Case {
        const char* what;
        std::string stack;
        Strings passwords;
        int status;
        // The PAM_TYPE values in the order the script wrote them, one for each run. Three wrong
        // passwords thus give "auth" three times and no session entry. The list must not be empty,
        // as its last element is looked at below.
        Strings calls;
    } cases[] = {
        {"three wrong passwords", record + tk::pam_stack_unix() + record_session, {"wrong", "wrong", "wrong"}, 0,
         {"auth", "auth", "auth"}},
        {"PAM_MAXTRIES", record + tk::pam_stack_debug("auth=maxtries") + record_session, {}, 0, {"auth"}},
        {"PAM_ABORT", record + tk::pam_stack_debug("auth=abort") + record_session, {}, 99, {"auth"}},
        {"a session that was opened", record + tk::pam_stack_unix() + record_session, {login_test::password}, 0,
         {"auth", "open_session", "close_session"}},
    };
    for (const auto& c : cases) {
        tk::in_sandbox([&](tk::Sandbox& sb) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(login_test::write_login_site("", c.stack));
            // pam_exec runs this file as a program, hence the execute permission. Each run appends
            // one line, so the file keeps the order of the calls.
            ASSERT_TRUE(tk::write_file("/etc/pam-calls", "#!/bin/sh\necho \"$PAM_TYPE\" >>/run/pam-calls.log\n", 0755));
            ASSERT_TRUE(login_test::add_alice());
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            auto p = start_login(pty, {"alice"});
            // The first name comes from the command line, so only the password is asked for. After
            // a failure login prompts for the name too, and later rounds have to type it.
            for (size_t i = 0; i < c.passwords.size(); ++i)
                ASSERT_TRUE(answer(pty, i == 0 ? "" : "alice", c.passwords[i])) << pty.transcript();
            auto st = p.wait();
            EXPECT_TRUE(st.exited && st.code == c.status) << tk::describe(st) << pty.transcript();

            Strings calls;
            // A missing file reads as empty text and gives an empty list. That fails the
            // comparison, because every row expects at least one "auth".
            std::istringstream log(tk::read_file("/run/pam-calls.log").value_or(""));
            for (std::string call; std::getline(log, call);)
                calls.push_back(call);
            EXPECT_EQ(calls, c.calls);
            // Where no session was opened, the log is searched as well, so that a closing line
            // from pam_unix would show even if the script had not run.
            if (c.calls.back() != "close_session") {
                for (const auto& m : sb.syslog().messages())
                    EXPECT_EQ(m.find("session closed"), std::string::npos) << m;
            }
        });
    }
}

// The account phase reports that a new password is required, which must lead login into the
// password phase and then on to the session. The pam_echo lines make both phases visible on the
// terminal, so their order can be read from the transcript. With pam_permit for authentication
// nothing has to be typed.
TEST(Login, ExpiredPasswordIsChangedBeforeTheSession)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("", "auth required pam_permit.so\n"
                                                     "account required pam_debug.so acct=new_authtok_reqd\n"
                                                     "password optional pam_echo.so changing the password\n"
                                                     "password required pam_permit.so\n"
                                                     "session required pam_echo.so opening the session\n"));
        ASSERT_TRUE(login_test::add_alice());
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = start_login(pty, {"alice"});
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st) << pty.transcript();
        pty.read_for(200);
        const std::string& t = pty.transcript();
        const size_t change = t.find("changing the password");
        ASSERT_NE(change, std::string::npos) << t;
        EXPECT_LT(change, t.find("opening the session")) << t;
        EXPECT_TRUE(tk::wait_recording());
    });
}

// With neither a file for login nor the fallback "other", PAM has no configuration for the service
// and cannot be started. The program then ends with 99, the same status as for an abort requested
// during authentication.
TEST(Login, PamCannotStart)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        // The definitions file has to exist, even if empty. Without it the run would end with
        // status 1 before PAM is reached.
        ASSERT_TRUE(tk::write_file("/etc/login.defs", ""));
        ::unlink("/etc/pam.d/login");
        ::unlink("/etc/pam.d/other");
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = start_login(pty, {"alice"});
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 99) << tk::describe(st);
        pty.read_for(100);
        EXPECT_EQ(pty.transcript(), "login: PAM Failure, aborting: Critical error - immediate abort\r\n");
        auto line = log_line(sb, "Couldn't initialize PAM: Critical error - immediate abort");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->severity, LOG_ERR);
    });
}

}  // namespace

namespace {

// Three settings, each in a sandbox of its own: a limit that runs out, a value that is refused and
// replaced by the default, and 0, which turns the limit off.
TEST(Login, TimeOut)
{
    TK_REQUIRE_ROOT();
    // The alarm ends a pending login with its message and status 0.
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("LOGIN_TIMEOUT 1\n", tk::pam_stack_unix()));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = start_login(pty, {});
        ASSERT_TRUE(pty.expect("testhost login: "));
        // The limit given here is longer than the one-second time-out, so a slow machine does not
        // fail the test.
        ASSERT_TRUE(pty.expect("\r\nLogin timed out after 1 seconds.\r\n", 3000)) << pty.transcript();
        auto st = p.wait(2000);
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
    });
    // A bad value is reported and the default of 60 seconds is used.
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("LOGIN_TIMEOUT -5\n", tk::pam_stack_unix()));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = start_login(pty, {});
        ASSERT_TRUE(pty.expect("configuration error - cannot parse LOGIN_TIMEOUT value: '-5'"));
        ASSERT_TRUE(pty.expect("testhost login: "));
        // Sending the signal by hand saves waiting a minute, and the number in the message shows
        // which value is in force. It must come after the prompt: before the handler is set,
        // SIGALRM would simply kill the process.
        p.signal(SIGALRM);
        ASSERT_TRUE(pty.expect("\r\nLogin timed out after 60 seconds.\r\n")) << pty.transcript();
        auto st = p.wait(2000);
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
    });
    // 0 starts no alarm.
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("LOGIN_TIMEOUT 0\n", tk::pam_stack_unix()));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = start_login(pty, {});
        ASSERT_TRUE(pty.expect("testhost login: "));
        EXPECT_FALSE(pty.expect("timed out", 1500));
        EXPECT_TRUE(p.running());
    });
}

// The time-out covers the authentication alone. If the alarm kept running, it would end the parent
// in the middle of the session, and nobody would be left to close it.
TEST(Login, AlarmEndsWithAuthentication)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(login_test::write_login_site("LOGIN_TIMEOUT 1\n", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        ASSERT_TRUE(tk::set_recorder_mode("wait"));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = start_login(pty, {"alice"});
        ASSERT_TRUE(answer(pty, "", login_test::password));
        ASSERT_TRUE(pty.expect("recorder waiting"));
        // Past the time-out the session is still there, and the parent
        // still closes it when the shell ends.
        EXPECT_FALSE(pty.expect("timed out", 1500));
        // Ends the recorder, so that the parent's wait returns and the session is closed after the
        // time-out has long passed.
        ASSERT_TRUE(pty.send("\n"));
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
        EXPECT_TRUE(log_line(sb, "pam_unix(login:session): session closed for user alice"));
    });
}

// Tells the two kinds of trouble apart: a missing definitions file ends the run, an unknown key in
// it does not.
TEST(Login, DefinitionsFileProblems)
{
    TK_REQUIRE_ROOT();
    // Without the file the run ends at the first settings request with only
    // a log line.
    tk::in_sandbox([](tk::Sandbox& sb) {
        // Writes the PAM service alone instead of the whole site, so that the missing definitions
        // file is the one thing wrong.
        ASSERT_TRUE(tk::write_pam_service("login", tk::pam_stack_unix()));
        ::unlink("/etc/login.defs");
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = start_login(pty, {"alice"});
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 1) << tk::describe(st);
        EXPECT_EQ(pty.read_for(200), "");
        auto line = log_line(sb, "cannot open login definitions /etc/login.defs [No such file or directory]");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->severity, LOG_CRIT);
    });
    // An unknown key is reported on the terminal and in the log; the login goes on.
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(login_test::write_login_site("MOTD_FILE /etc/motd\nLOGIN_RETRIES 1\n", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = start_login(pty, {"alice"});
        // This has to be matched before the password is answered, as the complaint appears ahead
        // of the prompt. The log line checked further down is worded and quoted differently from
        // this one.
        ASSERT_TRUE(pty.expect("configuration error - unknown item 'MOTD_FILE' (notify administrator)\r\n"));
        ASSERT_TRUE(answer(pty, "", login_test::password));
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
        EXPECT_TRUE(tk::wait_recording());
        auto line = log_line(sb, "unknown configuration item `MOTD_FILE'");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->severity, LOG_CRIT);
    });
}

}  // namespace

namespace {

// Password checks through pam_unix; the session adds PAMVAR and HZ from pam_env.
std::string stack_with_pam_env()
{
    // With readenv=0 pam_env does not read /etc/environment, so the variables it adds come from
    // the given file alone.
    return tk::pam_stack_unix() + "session required pam_env.so conffile=/etc/login-env.conf readenv=0\n";
}

// One login with -f and the environment its shell must see. The env field lists the entries in
// order but without the closing HUSHLOGIN, which the test adds for every row.
struct EnvCase {
    std::string label;
    Strings args;
    Strings inherited;
    std::string defs;
    Strings env;
    // Text that must occur somewhere on the terminal. An empty one is found in any transcript and
    // so checks nothing.
    std::string printed;
};

// Follows the environment through its sources: inherited entries, command-line assignments, the
// account, the definitions and PAM. Since whole lists are compared, a lost, added or moved entry
// fails the row.
TEST(Login, SessionEnvironment)
{
    TK_REQUIRE_ROOT();
    const std::string shell = "SHELL=" + tk::recorder_program();
    const Strings account = {"HOME=/home/alice", shell, "USER=alice", "LOGNAME=alice"};
    // Takes the first list by value and returns it with the second appended, so nested calls read
    // in the order of the expected environment.
    auto join = [](Strings a, const Strings& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A variable set again keeps its place. In the first row HZ=100 is inherited and becomes HZ=50
    // from PAM right after TERM; in the second no HZ is inherited, so it lands at the end. With -p
    // FOO stays, yet LD_LIBRARY_PATH and LC_ALL=/x still go. On the command line "word", having no
    // "=", becomes L1=word. An ENV_PATH value that already begins with "PATH=" is used as it is.
    const EnvCase cases[] = {
        {"pre-authenticated, inherited entries dropped",
         {"-f", "alice"},
         {"TERM=vt100", "FOO=bar", "HZ=100", "PATH=/evil", "MAIL=/evil"},
         "",
         join(join({"TERM=vt100", "HZ=50"}, account), {"PATH=/bin:/usr/bin", "PAMVAR=frompam"}),
         ""},
        {"preserved environment",
         {"-p", "-f", "alice"},
         {"FOO=bar", "TERM=vt100", "LANG=C", "LD_LIBRARY_PATH=/evil", "LC_ALL=/x", "PATH=/evil"},
         "",
         join(join({"FOO=bar", "TERM=vt100", "LANG=C"}, account), {"PATH=/bin:/usr/bin", "PAMVAR=frompam", "HZ=50"}),
         ""},
        {"remote host and command-line assignments",
         {"-h", "far.example", "-f", "alice", "X=1", "word", "HOME=/x", "LANG=../x", "TERM=xterm"},
         {"TERM=vt100"},
         "",
         join(join({"REMOTEHOST=far.example", "TERM=xterm", "X=1", "L1=word"}, account),
              {"PATH=/bin:/usr/bin", "PAMVAR=frompam", "HZ=50"}),
         "You may not change $HOME\r\nYou may not change $LANG\r\n"},
        {"path from the definitions",
         {"-f", "alice"},
         {},
         "ENV_PATH /usr/local/bin:/bin\nENV_SUPATH /sbin\n",
         join(account, {"PATH=/usr/local/bin:/bin", "PAMVAR=frompam", "HZ=50"}),
         ""},
        {"complete path entry from the definitions",
         {"-f", "alice"},
         {},
         "ENV_PATH PATH=/opt/bin\n",
         join(account, {"PATH=/opt/bin", "PAMVAR=frompam", "HZ=50"}),
         ""},
    };
    for (const auto& c : cases) {
        tk::in_sandbox([&](tk::Sandbox&) {
            ASSERT_TRUE(login_test::write_login_site(c.defs, stack_with_pam_env()));
            // PAM sets one variable that nobody else provides and one, HZ, that may already be
            // inherited, so both adding and replacing are seen.
            ASSERT_TRUE(tk::write_file("/etc/login-env.conf", "PAMVAR DEFAULT=frompam\nHZ DEFAULT=50\n"));
            ASSERT_TRUE(login_test::add_alice());
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            auto p = start_login(pty, c.args, c.inherited);
            auto st = p.wait();
            EXPECT_TRUE(st.exited && st.code == 0) << c.label << ": " << tk::describe(st) << pty.transcript();
            auto r = tk::wait_recording();
            ASSERT_TRUE(r) << c.label;
            // The session always ends with whether the login is quiet.
            EXPECT_EQ(login_test::without_sanitizer_settings(r->env), join(c.env, {"HUSHLOGIN=FALSE"})) << c.label;
            pty.read_for(100);
            EXPECT_NE(pty.transcript().find(c.printed), std::string::npos) << c.label << ":\n" << pty.transcript();
            EXPECT_EQ(pty.transcript().find("Password"), std::string::npos) << c.label << ": -f skips authentication";
        });
    }
}

}  // namespace

namespace {

// The fork comes after the session was opened, so this failure must still close it before the
// program ends with status 1.
TEST(Login, FailedForkIsAFailure)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        // The library makes fork fail inside login. With -f nothing has to be typed, and the run
        // goes straight to the fork.
        auto p = start_login(pty, {"-f", "alice"}, login_test::plain_env(), {login_test::fork_fail_library()});
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 1) << tk::describe(st);
        EXPECT_EQ(pty.read_for(200), "login: failure forking: Resource temporarily unavailable");
        EXPECT_TRUE(log_line(sb, "pam_unix(login:session): session closed for user alice"));
        EXPECT_FALSE(tk::wait_recording(0, 0));
    });
}

// A login with uid 0 is logged whatever the settings say, any other only with LOG_OK_LOGINS. The
// search path is checked along with it, since it depends on the uid in the same way.
TEST(Login, SuccessfulLoginLines)
{
    TK_REQUIRE_ROOT();
    struct Case {
        std::string defs;
        std::string user;
        std::string logged;  // empty: no line expected
        int severity;
        // Written as a complete entry for easy reading; the check drops the five characters of
        // "PATH=" and compares the value. With both settings given, uid 0 gets the value of
        // ENV_SUPATH and not that of ENV_PATH.
        std::string path;
    } cases[] = {
        {"ENV_SUPATH /sbin:/bin\nENV_PATH /usr/bin\n", "admin", "ROOT LOGIN  on '/dev/pts/0'", LOG_NOTICE,
         "PATH=/sbin:/bin"},
        {"", "admin", "ROOT LOGIN  on '/dev/pts/0'", LOG_NOTICE, "PATH=/bin:/usr/bin"},
        {"LOG_OK_LOGINS yes\n", "alice", "'alice' logged in  on '/dev/pts/0'", LOG_INFO, "PATH=/bin:/usr/bin"},
        {"", "alice", "", 0, "PATH=/bin:/usr/bin"},
    };
    for (const auto& c : cases) {
        tk::in_sandbox([&](tk::Sandbox& sb) {
            ASSERT_TRUE(login_test::write_login_site(c.defs, tk::pam_stack_unix()));
            ASSERT_TRUE(login_test::add_alice());
            // It is the uid 0 that makes this a root login; the name is deliberately not "root".
            ASSERT_TRUE(tk::add_account({"admin", "pw", 0, 0, "", "/home/admin", tk::recorder_program()}));
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            auto p = start_login(pty, {"-f", c.user});
            auto st = p.wait();
            EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
            auto r = tk::wait_recording();
            ASSERT_TRUE(r);
            EXPECT_EQ(r->euid, c.user == "admin" ? 0u : 1000u);
            EXPECT_EQ(r->getenv("PATH"), c.path.substr(5)) << c.user << " " << c.defs;
            // Gathers the lines of either kind, so a line of the wrong kind or a second copy fails
            // as well as a missing one. For the last row the list must be empty.
            Strings own;
            for (const auto& m : sb.syslog().messages())
                if (m.find("logged in") != std::string::npos || m.find("ROOT LOGIN") != std::string::npos)
                    own.push_back(m);
            EXPECT_EQ(own, c.logged.empty() ? Strings{} : Strings{c.logged}) << c.user << " " << c.defs;
            // There is a log entry to look at only when a line was expected; the severity of the
            // last row is a mere filler.
            if (!c.logged.empty()) {
                EXPECT_EQ(log_line(sb, c.logged)->severity, c.severity);
            }
        });
    }
}

}  // namespace

namespace {

// The account's shell "*" makes login take the home directory as its new root and start over
// there. The two passwords differ, so each answer can succeed only against the user database it is
// meant for.
TEST(Login, SubsystemRootRepeatsTheLoginInside)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::build_subsystem_root(
            "/run/jail", {"jail", "inner", 1001, 1001, "", "/home/jail", tk::recorder_program()}, tk::pam_stack_unix()));
        ASSERT_TRUE(tk::add_group("jail", 1001));
        // The outer account: its home is the directory that becomes the new root. The inner one,
        // built above, has the same name and ids but a real home and shell.
        ASSERT_TRUE(tk::add_account({"jail", "outer", 1001, 1001, "", "/run/jail", "*"}));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = start_login(pty, {});
        ASSERT_TRUE(answer(pty, "jail", "outer"));
        // Inside the new root the user authenticates against its database.
        ASSERT_TRUE(answer(pty, "", "inner")) << pty.transcript();
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st) << pty.transcript();
        auto r = tk::wait_recording();
        ASSERT_TRUE(r) << pty.transcript();
        EXPECT_EQ(r->argv, Strings{"-recorder"});
        // Paths are seen from inside the new root: /home/jail here is /run/jail/home/jail outside.
        EXPECT_EQ(r->cwd, "/home/jail");
        EXPECT_EQ(r->getenv("HOME"), "/home/jail");
        EXPECT_EQ(r->euid, 1001u);

        // The session of the outer pass is closed before the inner one opens.
        ASSERT_TRUE(log_line(sb, "pam_unix(login:session): session closed for user jail"));
        // Each message is cut before " for user", because the rest is of no interest here. The
        // strict order of opened, closed, opened, closed shows that the two sessions never
        // overlap.
        Strings sessions;
        for (const auto& m : sb.syslog().messages())
            if (m.rfind("pam_unix(login:session)", 0) == 0)
                sessions.push_back(m.substr(0, m.find(" for user")));
        EXPECT_EQ(sessions, (Strings{"pam_unix(login:session): session opened", "pam_unix(login:session): session closed",
                                     "pam_unix(login:session): session opened", "pam_unix(login:session): session closed"}));
    });
}

// The files in `dir` a core dump may have made: "core" or "core.<pid>".
Strings cores_in(const std::string& dir)
{
    // A directory that cannot be opened gives an empty list, just like one without cores. The test
    // therefore first makes sure that a core does turn up there.
    Strings found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name).rfind("core", 0) == 0)
                found.push_back(e->d_name);
        ::closedir(d);
    }
    return found;
}

// Whether the kernel writes cores as files in the dumping process's
// working directory (a plain core_pattern such as "core"), where a test
// can look for them.
bool cores_land_in_working_directory()
{
    // A pattern starting with "|" hands the core to a program, and one with a slash names another
    // place, so "core" or "core.%p" passes while "/var/crash/core" does not. A hard limit of 0
    // could not be relied on to be raised, so it counts as no as well.
    auto pattern = tk::read_file("/proc/sys/kernel/core_pattern");
    rlimit core{};
    return pattern && !pattern->empty() && (*pattern)[0] != '|' && pattern->find('/') == std::string::npos &&
           ::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_max != 0;
}

// A password typed at the prompt lives in the memory of a root process: no
// core of that process may be written, whatever ends it. login is started
// the way the line opener leaves it (by root, so the kernel would let it
// dump), in a working directory the test inspects, with cores allowed.
TEST(Login, NoCoreOfAProcessThatHeldAPassword)
{
    TK_REQUIRE_ROOT();
    if (!cores_land_in_working_directory())
        GTEST_SKIP() << "cores do not land in the working directory here (core_pattern, or a hard core limit of 0)";
    const std::string dir = "/tmp/cores";
    // Runs in the child before the program is started: it raises the soft core limit to the hard
    // one and enters the directory. The comma first sets the new value and then passes it to
    // setrlimit. On failure the child leaves with status 120 through _exit, which skips the exit
    // handlers and buffers copied from the test process.
    const auto allow_cores = [dir] {
        rlimit core{};
        if (::getrlimit(RLIMIT_CORE, &core) != 0 || (core.rlim_cur = core.rlim_max, ::setrlimit(RLIMIT_CORE, &core)) != 0 ||
            ::chdir(dir.c_str()) != 0)
            ::_exit(120);
    };
    struct Case {
        const char* what;
        // What happens to the process once its password prompt is on the terminal.
        std::function<void(tk::Pty&, tk::Process&)> act;
        bool logs_in;  // otherwise the process ends by SIGABRT
    } cases[] = {
        // The line has ISIG: ^\ sends SIGQUIT, which dumps core by default.
        {"^\\ typed at the password prompt",
         [](tk::Pty& pty, tk::Process&) {
             // What was typed before it is dropped; the prompt stays.
             ASSERT_TRUE(pty.send("sec\x1c"));
             // Had the earlier letters stayed in the input, the line read would be "sec" followed
             // by the password, and the login would fail.
             ASSERT_TRUE(pty.send(std::string(login_test::password) + "\n"));
         },
         true},
        // A crash after a password was read (SIGABRT stands for any
        // signal whose default action dumps core).
        {"crash after a password was read",
         [](tk::Pty& pty, tk::Process& p) {
             ASSERT_TRUE(pty.send("wrong\n"));
             ASSERT_TRUE(pty.expect("Login incorrect")) << pty.transcript();
             // The second name prompt shows that the wrong password has been read and dealt with,
             // so the signal hits a process that has really held one.
             ASSERT_TRUE(pty.expect("login: ")) << pty.transcript();
             p.signal(SIGABRT);
         },
         false},
    };
    for (const auto& c : cases) {
        tk::in_sandbox([&](tk::Sandbox&) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
            ASSERT_TRUE(login_test::add_alice());
            ASSERT_TRUE(tk::make_dirs(dir));
            // This machine does write a core there for a root process.
            tk::SpawnOptions control;
            // The shell sends the signal to itself, "$$" being its own process id. Without this
            // control run an empty directory at the end could just mean that no core is ever
            // written here.
            control.argv = {"/bin/sh", "-c", "kill -ABRT $$"};
            control.in_child = allow_cores;
            EXPECT_EQ(tk::run(control).status.signal, SIGABRT);
            ASSERT_FALSE(cores_in(dir).empty()) << "a root process killed by SIGABRT leaves no core here";
            // The control's cores are removed, so that whatever is found at the end can only come
            // from login.
            for (const auto& name : cores_in(dir))
                ASSERT_EQ(::unlink((dir + "/" + name).c_str()), 0);

            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            login_test::LineStart start;
            start.before_exec = allow_cores;
            auto p = login_test::start_on_line(pty, {"--", "alice"}, start);
            ASSERT_TRUE(pty.expect("Password: ")) << pty.transcript();
            c.act(pty, p);
            auto st = p.wait();
            if (c.logs_in) {
                EXPECT_TRUE(login_test::take_recording()) << "the login goes on: " << pty.transcript();
                EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
            } else {
                // The signal must still end the process in the ordinary way; it is the core that
                // has to be missing, not the death by SIGABRT.
                EXPECT_EQ(st.signal, SIGABRT) << tk::describe(st);
            }
            // The kernel writes a core before the ended process can be waited for, so after the
            // wait above the directory is final. The check applies to both rows, whether the login
            // went on or was killed.
            EXPECT_EQ(cores_in(dir), Strings{});
        });
    }
}

}  // namespace
