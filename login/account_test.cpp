// The account switch and shell start: failures of the ID calls, the
// subsystem root checks, and what a login runs for each kind of shell
// field and home directory.
#include "account.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "log.h"
#include "login_test_support.h"
#include "records_site_test_support.h"
#include "testkit.h"

namespace {

using Strings = std::vector<std::string>;

// Builds the record by hand, so no account database is read; fields not set here are null or zero.
// `home` is only borrowed and has to outlive the record, and nothing may write through the name or
// shell, which are literals.
passwd account_record(uid_t uid, gid_t gid, const char* home)
{
    passwd pw{};
    pw.pw_name = const_cast<char*>("alice");
    pw.pw_uid = uid;
    pw.pw_gid = gid;
    pw.pw_dir = const_cast<char*>(home);
    pw.pw_shell = const_cast<char*>("/bin/sh");
    return pw;
}

// Both calls fit one table because they share a signature and the same way of failing: -1, a
// message on standard error and an error line in the log. The record asks for ID 2000, which the
// child holds neither as real, effective nor saved ID, so the kernel refuses it.
TEST(AccountSwitch, IdChangesThatFailAreReported)
{
    TK_REQUIRE_ROOT();
    struct Case {
        const char* label;
        int (*call)(const passwd&);
        std::string printed;
        std::string logged;
    } cases[] = {
        {"group", set_group_ids, "setgid: Operation not permitted\n",
         "bad group ID `2000' for user `alice': Operation not permitted"},
        {"user", set_user_id, "setuid: Operation not permitted\n",
         "bad user ID `2000' for user `alice': Operation not permitted"},
    };
    // (The log capture drops the line feed that ends these texts.)
    for (const auto& c : cases) {
        tk::in_sandbox([&](tk::Sandbox& sb) {
            // The group is dropped before the user, since a process that has given up user ID 0
            // may no longer change its group freely. Status 3 means the drop itself failed and 4
            // that the call under test did not return -1, so a wrong status tells the stage.
            auto r = login_test::in_child([&] {
                // Without privileges every change to another ID fails.
                if (::setresgid(1000, 1000, 1000) != 0 || ::setresuid(1000, 1000, 1000) != 0)
                    std::exit(3);
                open_login_log();
                std::exit(c.call(account_record(2000, 2000, "/")) == -1 ? 0 : 4);
            });
            EXPECT_TRUE(r.status.exited && r.status.code == 0) << c.label << ": " << tk::describe(r.status);
            EXPECT_EQ(r.err, c.printed) << c.label;
            auto line = login_test::log_line(sb, c.logged);
            ASSERT_TRUE(line) << c.label;
            EXPECT_EQ(line->severity, LOG_ERR);
        });
    }
}

TEST(AccountSwitch, SubsystemRootThatCannotBeEntered)
{
    TK_REQUIRE_ROOT();
    struct Case {
        const char* home;
        std::string printed;
        std::string logged;
    } cases[] = {
        {"jail", "Invalid root directory 'jail'\n", "invalid root `jail' for user `alice'"},
        {"/run/no-such-root", "Can't change root directory to '/run/no-such-root'\n",
         "no subsystem root `/run/no-such-root' for user `alice'"},
    };
    for (const auto& c : cases) {
        tk::in_sandbox([&](tk::Sandbox& sb) {
            auto r = login_test::in_child([&] {
                open_login_log();
                enter_subsystem_root(account_record(1000, 1000, c.home));
            });
            EXPECT_TRUE(r.status.exited && r.status.code == 1) << c.home << ": " << tk::describe(r.status);
            // These messages are expected on standard output, unlike those of the ID calls above,
            // which are compared with standard error.
            EXPECT_EQ(r.out, c.printed);
            auto line = login_test::log_line(sb, c.logged);
            ASSERT_TRUE(line) << c.home;
            EXPECT_EQ(line->severity, LOG_WARNING);
        });
    }
}

// The attack: a subsystem account whose home directory (the new root) or
// part of what the second pass reads there is the user's own, holding a
// database that makes the user root and a PAM stack that lets anyone in.
TEST(AccountSwitch, SubsystemRootOnlyRootControls)
{
    TK_REQUIRE_ROOT();
    const std::string root = login_test::subsystem_root;
    struct Case {
        const char* label;
        std::string owned_by_user;  // below the root; "" is the root itself
    } cases[] = {
        {"home directory of the user", ""},
        {"PAM configuration of the user", "/etc/pam.d"},
        {"account database of the user", "/etc"},
    };
    // Each round builds the same subsystem root and hands one path in it to user 1000, so a
    // refusal can be traced to that path's owner.
    for (const auto& c : cases) {
        tk::in_sandbox([&](tk::Sandbox& sb) {
            ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
            ASSERT_TRUE(login_test::make_subsystem_root(tk::pam_stack_permit()));
            // Inside the root alice has user ID 0 and the recorder as her shell, so a second pass
            // that went ahead would leave a recording for the check further down.
            ASSERT_TRUE(tk::write_file(root + "/etc/passwd", "root:x:0:0:root:/root:/bin/sh\nalice:x:0:0::/home/alice:" +
                                                                 tk::recorder_program() + "\n"));
            // Has to follow the writes, as the path must exist. Only this one entry changes owner,
            // not what lies below it.
            ASSERT_EQ(::chown((root + c.owned_by_user).c_str(), 1000, 1000), 0);
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            auto p = login_test::start_login(pty, {});
            ASSERT_TRUE(login_test::answer(pty, "alice", login_test::password)) << c.label;
            auto st = p.wait();
            EXPECT_TRUE(st.exited && st.code == 1) << c.label << ": " << tk::describe(st);
            pty.read_for(100);
            // Matching the end of the transcript also shows that no second login prompt or other
            // output followed the message. The terminal turns the line feed into \r\n.
            EXPECT_TRUE(pty.transcript().ends_with("Can't change root directory to '" + root + "'\r\n"))
                << c.label << ":\n" << pty.transcript();
            const auto shell = tk::wait_recording(0, 0);
            EXPECT_FALSE(shell) << c.label << ": a shell ran with user ID " << (shell ? shell->euid : 0);
            auto line = login_test::log_line(sb, "no subsystem root `" + root + "' for user `alice'");
            ASSERT_TRUE(line) << c.label;
            EXPECT_EQ(line->severity, LOG_WARNING);
        });
    }
}

TEST(AccountSwitch, NothingToExecute)
{
    // Runs in a child because start_shell replaces the calling process when it does execute
    // something. The error number is its return value, not errno.
    auto r = login_test::in_child([] { std::exit(start_shell(nullptr, nullptr, environ) == EINVAL ? 0 : 1); });
    EXPECT_TRUE(r.status.exited && r.status.code == 0) << tk::describe(r.status);
}

// A whole login as alice with the given shell field and site settings.
struct ShellCase {
    std::string label;
    std::string shell;
    std::string defs;
    int status;            // of the session child; 0 when the shell runs
    Strings argv;          // of the recorder, when it runs
    std::string shell_env; // SHELL as the session has it
    std::string home_env;  // HOME as the session has it
    std::string printed;
};

TEST(ShellStart, ShellFieldsAndHomes)
{
    TK_REQUIRE_ROOT();
    const std::string rec = tk::recorder_program();
    // A plain login shell gets "-" and its base name, so the recorder sees "-recorder". With
    // FAKE_SHELL the wrapper is executed, but argument zero and SHELL still name the account's
    // shell, here /bin/sh. As in shells, status 127 stands for a file that is not found and 126
    // for one that cannot be executed; 1 means the home could not be entered.
    const ShellCase cases[] = {
        {"login shell", rec, "", 0, {"-recorder"}, rec, "/home/alice", ""},
        {"wrapper instead of the shell", "/bin/sh", "FAKE_SHELL " + rec + "\n", 0, {"/bin/sh"}, "/bin/sh",
         "/home/alice", ""},
        {"empty shell field", "", "FAKE_SHELL " + rec + "\n", 0, {"/bin/bash"}, "/bin/bash", "/home/alice", ""},
        {"missing shell", "/nonexistent/shell", "", 127, {}, "", "",
         "Cannot execute /nonexistent/shell: No such file or directory"},
        {"shell that is not executable", "/home/alice/notexec", "", 126, {}, "", "",
         "Cannot execute /home/alice/notexec: Permission denied"},
        {"script without an interpreter line", "/home/alice/plain", "", 0, {rec, "from-script", "/home/alice/plain"},
         "/home/alice/plain", "/home/alice", ""},
        {"missing home, allowed to use /", rec, "DEFAULT_HOME yes\n", 0, {"-recorder"}, rec, "/",
         "No directory, logging in with HOME=/\r\n"},
        {"missing home", rec, "", 1, {}, "", "", "Unable to cd to '/home/alice'\r\n"},
    };
    for (const auto& c : cases) {
        tk::in_sandbox([&](tk::Sandbox& sb) {
            ASSERT_TRUE(login_test::write_login_site(c.defs, tk::pam_stack_unix()));
            ASSERT_TRUE(login_test::add_alice(c.shell));
            ASSERT_TRUE(tk::write_file("/home/alice/notexec", "#!/bin/sh\n", 0644));
            // Without an interpreter line the kernel refuses the file, so /bin/bash runs it. The
            // script then executes the recorder, which is why this case expects the recorder's own
            // path as argument zero, followed by from-script and the script's path.
            ASSERT_TRUE(tk::write_file("/home/alice/plain", "exec " + rec + " from-script \"$0\"\n", 0755));
            // The home goes away only after the files in it were written, and the account still
            // names it. The two missing-home cases are picked by their expected HOME of "/" or
            // status 1.
            if (c.home_env == "/" || c.status == 1) {
                ASSERT_EQ(::rename("/home/alice", "/home/alice.gone"), 0);
            }
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            auto p = login_test::start_login(pty, {"-f", "alice"});
            // The waiting parent ends with 0 whatever became of the session.
            auto st = p.wait();
            EXPECT_TRUE(st.exited && st.code == 0) << c.label << ": " << tk::describe(st);
            EXPECT_EQ(login_test::session_exit(p.pid()).value_or(0), c.status) << c.label;
            pty.read_for(100);
            // An empty `printed` is found in any transcript, so this tests only the cases that
            // expect a message.
            EXPECT_NE(pty.transcript().find(c.printed), std::string::npos) << c.label << ":\n" << pty.transcript();
            if (c.argv.empty()) {
                EXPECT_FALSE(tk::wait_recording(0, 0)) << c.label;
                if (c.status == 1) {
                    EXPECT_TRUE(login_test::log_line(sb, "unable to cd to `/home/alice' for user `alice'"));
                }
                // Leaves only this case's lambda; the loop goes on. Without a recording there is
                // no argv or environment to compare.
                return;
            }
            auto r = tk::wait_recording();
            ASSERT_TRUE(r) << c.label;
            EXPECT_EQ(r->argv, c.argv) << c.label;
            EXPECT_EQ(r->getenv("SHELL"), c.shell_env) << c.label;
            EXPECT_EQ(r->getenv("HOME"), c.home_env) << c.label;
            EXPECT_EQ(r->cwd, c.home_env) << c.label;
        });
    }
}

// A home owned by root with mode 0700 can be entered by root but not by alice. The failed change
// of directory therefore shows that the session had already switched to alice's user ID at that
// point.
TEST(ShellStart, HomeIsEnteredWithTheUsersRights)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        ASSERT_EQ(::chown("/home/alice", 0, 0), 0);
        ASSERT_EQ(::chmod("/home/alice", 0700), 0);
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = login_test::start_login(pty, {"-f", "alice"});
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
        EXPECT_EQ(login_test::session_exit(p.pid()), 1);
        EXPECT_TRUE(pty.expect("Unable to cd to '/home/alice'\r\n"));
        auto line = login_test::log_line(sb, "unable to cd to `/home/alice' for user `alice'");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->severity, LOG_WARNING);
    });
}

}  // namespace
