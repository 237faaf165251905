// The login program end to end: real PAM stacks, a pty, the recorder as the
// user's shell, log lines from the sandbox's /dev/log.
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "login.h"
#include "test_support.h"
#include "testkit.h"

namespace {

using Strings = std::vector<std::string>;
using login_test::answer;
using login_test::log_line;
using login_test::start_login;

TEST(Login, PasswordLoginStartsTheShellWithTheSessionEnvironment)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(login_test::write_login_site("LOGIN_RETRIES 3\n", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        ASSERT_TRUE(tk::set_recorder_mode("wait"));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = start_login(pty, {},
                             {"TERM=vt100", "LANG=C.UTF-8", "TZ=UTC", "HZ=100", "FOO=bar", "PATH=/evil",
                              "HOME=/evil", "LD_LIBRARY_PATH=/evil", "IFS=x", "LC_ALL=/tmp/x", "SHELL=/evil"});
        ASSERT_TRUE(answer(pty, "alice", login_test::password)) << pty.transcript();
        ASSERT_TRUE(pty.expect("recorder waiting")) << pty.transcript();
        auto r = tk::wait_recording();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->argv, Strings{"-recorder"});
        EXPECT_EQ(r->ruid, 1000u);
        EXPECT_EQ(r->euid, 1000u);
        EXPECT_EQ(r->suid, 1000u);
        EXPECT_EQ(r->rgid, 1000u);
        EXPECT_EQ(r->egid, 1000u);
        EXPECT_EQ(r->sgid, 1000u);
        auto groups = r->groups;
        std::sort(groups.begin(), groups.end());
        EXPECT_EQ(groups, (std::vector<gid_t>{1000, 1100}));
        EXPECT_EQ(r->cwd, "/home/alice");
        EXPECT_EQ(r->env, (Strings{"TERM=vt100", "LANG=C.UTF-8", "TZ=UTC", "HZ=100", "HOME=/home/alice",
                                   "SHELL=" + tk::recorder_program(), "USER=alice", "LOGNAME=alice",
                                   "PATH=/bin:/usr/bin"}));
        EXPECT_TRUE(r->on_tty);
        EXPECT_EQ(r->tty, pty.slave_path());

        // The parent closes the session once the shell has ended.
        EXPECT_FALSE(sb.syslog().wait_for("pam_unix(login:session): session closed for user alice", 200));
        ASSERT_TRUE(pty.send("\n"));
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st) << pty.transcript();
        EXPECT_TRUE(log_line(sb, "pam_unix(login:session): session closed for user alice"));
    });
}

}  // namespace

namespace {

const char* const root_usage =
    "Usage: login [-p] [name]\n"
    "       login [-p] [-h host] [-f name]\n"
    "       login [-p] -r host\n";

struct RefusalCase {
    Strings args;
    bool as_user;  // the set-user-ID copy run by uid 1000, else root
    int status;
    std::string err;
};

TEST(Login, OptionErrorsAndRefusals)
{
    TK_REQUIRE_ROOT();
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
        u.argv = {tk::install_setuid_copy(tk::built_program("login")), "alice"};
        u.env = login_test::plain_env();
        u.uid = 1000;
        u.gid = 1000;
        auto p = pty.spawn(u);
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 1) << tk::describe(st);
        EXPECT_EQ(pty.read_for(200), "No utmp entry.  You must exec \"login\" from the lowest level \"sh\"\r\n");
    });
}

}  // namespace

namespace {

// Logs in with wrong passwords until the program gives up.
TEST(Login, WrongPasswordsUpToTheRetryLimit)
{
    TK_REQUIRE_ROOT();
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
            for (unsigned i = 0; i < c.tries; ++i) {
                ASSERT_TRUE(answer(pty, "alice", "wrong")) << pty.transcript();
                ASSERT_TRUE(pty.expect("\r\nLogin incorrect\r\n")) << pty.transcript();
            }
            ASSERT_TRUE(pty.expect("Maximum number of tries exceeded (" + std::to_string(c.tries) + ")\r\n"))
                << pty.transcript();
            auto st = p.wait();
            EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
            EXPECT_EQ(pty.unread(), "");

            const std::string origin = " on '" + pty.slave_path() + "'";
            Strings expected;
            for (unsigned i = 1; i <= c.tries; ++i)
                expected.push_back("FAILED LOGIN (" + std::to_string(i) + ")" + origin +
                                   " FOR 'alice', Authentication failure");
            expected.push_back("TOO MANY LOGIN TRIES (" + std::to_string(c.tries) + ")" + origin + " FOR 'alice'");
            ASSERT_TRUE(log_line(sb, expected.back()));
            Strings seen;
            for (const auto& l : sb.syslog().lines()) {
                // PAM modules log under the program's identity too.
                const bool from_pam = l.message.rfind("pam_", 0) == 0 || l.message.rfind("PAM ", 0) == 0;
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

TEST(Login, NamesInFailureLogs)
{
    TK_REQUIRE_ROOT();
    struct Case {
        const char* defs;
        Strings args;
        const char* typed;  // at the name prompt, or null when given as argument
        std::string logged;
    } cases[] = {
        {"LOGIN_RETRIES 1\n", {}, "mallory", "FAILED LOGIN (1) on '/dev/pts/0' FOR 'UNKNOWN', Authentication failure"},
        {"LOGIN_RETRIES 1\nLOG_UNKFAIL_ENAB yes\n", {}, "mallory",
         "FAILED LOGIN (1) on '/dev/pts/0' FOR 'mallory', Authentication failure"},
        {"LOGIN_RETRIES 1\n", {"-h", "far.example", "alice"}, nullptr,
         "FAILED LOGIN (1) on '/dev/pts/0' from 'far.example' FOR 'alice', Authentication failure"},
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
            ASSERT_TRUE(answer(pty, c.typed ? c.typed : "", "wrong")) << pty.transcript();
            auto st = p.wait();
            EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
            EXPECT_TRUE(log_line(sb, c.logged)) << c.logged;
        });
    }
}

TEST(Login, OriginTextIsCutToItsFields)
{
    char out[512];
    make_origin_text(out, sizeof out, "/dev/ttyS0", "");
    EXPECT_STREQ(out, " on '/dev/ttyS0'");
    const std::string tty = "/dev/" + std::string(150, 't');
    const std::string host(300, 'h');
    make_origin_text(out, sizeof out, tty.c_str(), host.c_str());
    EXPECT_EQ(std::string(out), " on '" + tty.substr(0, 100) + "' from '" + host.substr(0, 200) + "'");
}

}  // namespace

namespace {

struct PamCase {
    std::string label;
    std::string stack;
    Strings args;
    int status;
    std::string terminal;  // expected on the terminal before the end
    std::string logged;    // a line of the program (error level unless noted)
    int severity = LOG_ERR;
};

TEST(Login, PamResults)
{
    TK_REQUIRE_ROOT();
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
            pty.read_for(100);
            EXPECT_TRUE(pty.transcript().ends_with(c.terminal)) << c.label << ":\n" << pty.transcript();
            auto line = log_line(sb, c.logged);
            ASSERT_TRUE(line) << c.label << ": " << c.logged;
            EXPECT_EQ(line->severity, c.severity) << c.label;
            EXPECT_EQ(line->pid, p.pid()) << c.label;
            EXPECT_TRUE(tk::wait_recording(0, 0) == std::nullopt) << c.label << ": no shell may start";
        });
    }
}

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

TEST(Login, PamCannotStart)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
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
