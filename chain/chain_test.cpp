// From an idle line to a shell and back: termline started with its default
// login program, which inside the sandbox is the built login bound over
// /bin/login; a pam_unix stack and an account with a known password; the
// recorder as the account's shell.
#include <gtest/gtest.h>
#include <syslog.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cstring>

#include "testkit.h"

namespace {

const std::string password = "Quarry-7";

tk::Account alice()
{
    tk::Account a;
    a.name = "alice";
    a.password = password;
    a.uid = 2001;
    a.gid = 2001;
    a.home = "/tmp/home/alice";
    a.shell = tk::recorder_program();
    return a;
}

// The device: the built login is what /bin/login names (checked before
// anything can run it), the account, the PAM service and the definitions
// file (always ours, never the machine's).
void prepare_device(const std::string& login_defs = "")
{
    const std::string login = tk::built_program("login");
    std::string error;
    ASSERT_TRUE(tk::bind_program(login, "/bin/login", error)) << error;
    ASSERT_TRUE(tk::same_file("/bin/login", login)) << "/bin/login is not the built login";
    ASSERT_TRUE(tk::add_group("alice", 2001));
    ASSERT_TRUE(tk::add_account(alice()));
    ASSERT_TRUE(tk::write_pam_service("login", tk::pam_stack_unix()));
    ASSERT_TRUE(tk::write_file("/etc/login.defs", login_defs));
}

// termline on the pty's line as init would start it: as root, no -l, no
// banner file; `extra` follows the speed and the line (a terminal type).
tk::Process start_termline(const tk::Pty& pty, const std::vector<std::string>& extra = {})
{
    tk::SpawnOptions o;
    o.argv = {tk::built_program("termline"), "-i", "9600", pty.line_name()};
    o.argv.insert(o.argv.end(), extra.begin(), extra.end());
    o.preload = {tk::nosleep_library()};
    return tk::spawn(o);
}

// Types the name at termline's prompt and the password at PAM's.
void log_in(tk::Pty& pty, const std::string& name_keys, const std::string& password_keys)
{
    ASSERT_TRUE(pty.expect("testhost login: ")) << ::testing::PrintToString(pty.transcript());
    ASSERT_TRUE(pty.send(name_keys));
    ASSERT_TRUE(pty.expect("Password: ")) << ::testing::PrintToString(pty.transcript());
    ASSERT_TRUE(pty.send(password_keys));
}

// The lines login itself logged (without those of the PAM modules).
std::vector<std::string> login_lines(tk::Sandbox& sb)
{
    std::vector<std::string> out;
    for (const auto& l : sb.syslog().lines())
        if (l.ident == "login" && l.facility == LOG_AUTHPRIV && l.message.rfind("pam_", 0) != 0 &&
            l.message.rfind("PAM ", 0) != 0)
            out.push_back(l.message);
    return out;
}

void expect_exit_0(tk::Process& p)
{
    auto st = p.wait(10000);
    EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
}

TEST(Chain, IdleLineToShellAndBack)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox& sb) {
        prepare_device();
        ASSERT_TRUE(tk::set_recorder_mode("wait"));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        tk::Process line = start_termline(pty, {"vt220"});
        log_in(pty, "alice\r", password + "\r");
        auto shell = tk::wait_recording(0);
        ASSERT_TRUE(shell) << ::testing::PrintToString(pty.transcript());

        // One process from termline to login's waiting parent; the shell is its child.
        EXPECT_EQ(shell->ppid, line.pid());
        EXPECT_EQ(shell->argv, std::vector<std::string>{"-recorder"});
        EXPECT_EQ(shell->ruid, 2001u);
        EXPECT_EQ(shell->euid, 2001u);
        EXPECT_EQ(shell->getenv("TERM"), "vt220") << "termline's terminal type reaches the shell";
        EXPECT_EQ(shell->getenv("USER"), "alice");
        EXPECT_EQ(shell->tty, pty.slave_path());
        EXPECT_EQ(shell->tty_uid, 2001u);
        EXPECT_EQ(shell->tty_gid, 2001u);
        EXPECT_EQ(shell->tty_mode, 0600u);

        // termline's LOGIN_PROCESS entry is replaced in place by login's record.
        auto utmp = tk::read_utmp_file("/run/utmp");
        ASSERT_EQ(utmp.size(), 1u);
        EXPECT_EQ(utmp[0].ut_type, USER_PROCESS);
        EXPECT_EQ(utmp[0].ut_pid, shell->pid);
        EXPECT_EQ(tk::field(utmp[0].ut_user), "alice");
        EXPECT_EQ(tk::field(utmp[0].ut_line), pty.line_name());
        const std::string id = pty.line_name().substr(3, 4);  // termline's id for the line
        EXPECT_EQ(tk::field(utmp[0].ut_id), id);
        // The history has both, in order, with the same id.
        auto wtmp = tk::read_utmp_file("/var/log/wtmp");
        ASSERT_EQ(wtmp.size(), 2u);
        EXPECT_EQ(wtmp[0].ut_type, LOGIN_PROCESS);
        EXPECT_EQ(wtmp[0].ut_pid, line.pid());
        EXPECT_EQ(tk::field(wtmp[0].ut_user), "LOGIN");
        EXPECT_EQ(tk::field(wtmp[0].ut_id), id);
        EXPECT_EQ(wtmp[1].ut_type, USER_PROCESS);
        EXPECT_EQ(wtmp[1].ut_pid, shell->pid);
        EXPECT_EQ(tk::field(wtmp[1].ut_id), id);

        // The shell's end ends login's parent with 0 after the session is closed.
        ASSERT_TRUE(pty.expect("recorder waiting"));
        ASSERT_TRUE(pty.send("\r"));
        expect_exit_0(line);
        EXPECT_TRUE(sb.syslog().wait_for("pam_unix(login:session): session closed for user alice"))
            << ::testing::PrintToString(sb.syslog().messages());

        // The logout frees the line's entry and ends the history.
        utmp = tk::read_utmp_file("/run/utmp");
        ASSERT_EQ(utmp.size(), 1u);
        EXPECT_EQ(utmp[0].ut_type, DEAD_PROCESS);
        EXPECT_EQ(utmp[0].ut_pid, shell->pid);
        EXPECT_EQ(tk::field(utmp[0].ut_id), id);
        EXPECT_EQ(tk::field(utmp[0].ut_user), "");
        wtmp = tk::read_utmp_file("/var/log/wtmp");
        ASSERT_EQ(wtmp.size(), 3u);
        EXPECT_EQ(std::memcmp(&wtmp[2], &utmp[0], sizeof utmp[0]), 0);
    });
}

TEST(Chain, ShellInheritsTheKeysTermlineLearnt)
{
    TK_REQUIRE_ROOT();
    struct Case {
        const char* what;
        std::string login_defs;
        std::string name_keys;
        std::string password_keys;
        cc_t erase, kill;
    } cases[] = {
        {"untouched keys", "", "alice\r", password + "\r", 0177, 025},
        {"erase typed as #", "", "alicd#e\r", password + "\r", '#', 025},
        {"erase typed as BS", "", "alicd\be\r", password + "\r", '\b', 025},
        {"kill typed as @", "", "bob@alice\r", password + "\r", 0177, '@'},
        // A terminal that ends lines with LF; login maps CR to LF on input and
        // LF to CR LF on output in any case.
        {"LF line end", "", "alice\n", password + "\n", 0177, 025},
        {"definitions override", "ERASECHAR 010\nKILLCHAR 030\n", "alicd#e\r", password + "\r", '\b', 030},
    };
    tk::in_sandbox([&](tk::Sandbox& sb) {
        prepare_device();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            sb.syslog().clear();  // an unread log socket fills up and stalls the loggers
            ASSERT_TRUE(tk::write_file("/etc/login.defs", c.login_defs));
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            tk::Process line = start_termline(pty);
            log_in(pty, c.name_keys, c.password_keys);
            auto shell = tk::wait_recording(0);
            ASSERT_TRUE(shell) << ::testing::PrintToString(pty.transcript());
            EXPECT_EQ(shell->ppid, line.pid());
            EXPECT_EQ(shell->tio.c_cc[VERASE], c.erase);
            EXPECT_EQ(shell->tio.c_cc[VKILL], c.kill);
            EXPECT_TRUE(shell->tio.c_iflag & ICRNL);
            EXPECT_TRUE(shell->tio.c_oflag & ONLCR);
            EXPECT_EQ(shell->tio.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(ICANON | ECHO | ISIG));
            expect_exit_0(line);
            ::unlink(("/tmp/recorder/" + std::to_string(shell->pid) + ".rec").c_str());
        }
    });
}

TEST(Chain, ThreeWrongPasswordsEndLoginThenTheLineWorksAgain)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox& sb) {
        prepare_device();
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        tk::Process first = start_termline(pty);
        for (int attempt = 1; attempt <= 3; ++attempt) {
            SCOPED_TRACE(attempt);
            log_in(pty, "alice\r", "wrong\r");
            ASSERT_TRUE(pty.expect("\nLogin incorrect")) << ::testing::PrintToString(pty.transcript());
        }
        ASSERT_TRUE(pty.expect("Maximum number of tries exceeded (3)"));
        expect_exit_0(first);
        const std::string on = " on '" + pty.slave_path() + "'";
        std::vector<std::string> expected;
        for (int n = 1; n <= 3; ++n)
            expected.push_back("FAILED LOGIN (" + std::to_string(n) + ")" + on + " FOR 'alice', Authentication failure");
        expected.push_back("TOO MANY LOGIN TRIES (3)" + on + " FOR 'alice'");
        EXPECT_EQ(login_lines(sb), expected);
        EXPECT_TRUE(tk::recordings().empty()) << "no shell after failures";

        // The next termline on the same line starts a login that works.
        tk::Process second = start_termline(pty);
        log_in(pty, "alice\r", password + "\r");
        auto shell = tk::wait_recording(0);
        ASSERT_TRUE(shell) << ::testing::PrintToString(pty.transcript());
        EXPECT_EQ(shell->ppid, second.pid());
        expect_exit_0(second);
        auto utmp = tk::read_utmp_file("/run/utmp");
        ASSERT_EQ(utmp.size(), 1u) << "one entry for the line";
        EXPECT_EQ(utmp[0].ut_type, DEAD_PROCESS) << "the session is over";
        EXPECT_EQ(utmp[0].ut_pid, shell->pid);
    });
}

}  // namespace
