// The login program end to end: real PAM stacks, a pty, the recorder as the
// user's shell, log lines from the sandbox's /dev/log.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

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
