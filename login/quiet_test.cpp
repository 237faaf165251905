/*
 * Calls the quiet-login decision and the terminal type lookup directly and checks their results,
 * output and side effects. Each test prepares accounts, settings and files in a sandbox, then
 * makes the call in a forked child that answers through its exit status or its output. The child
 * keeps changes to credentials and environment out of the test process, so one case cannot
 * influence the next.
 */
#include "quiet.h"

#include <grp.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "env.h"
#include "forked_call_test_support.h"
#include "testkit.h"

namespace {

// Alice and bob share /bin/bash while carol has /bin/sh, so a list line with one shell can match
// bob and miss carol. A failed assertion leaves only this function, not the test that called it.
void add_accounts()
{
    ASSERT_TRUE(tk::add_account({"alice", "pw", 1000, 1000, "", "/home/alice", "/bin/bash"}));
    ASSERT_TRUE(tk::add_account({"bob", "pw", 1001, 1001, "", "/home/bob", "/bin/bash"}));
    ASSERT_TRUE(tk::add_account({"carol", "pw", 1002, 1002, "", "/home/carol", "/bin/sh"}));
}

// Only alice gets a .hushlogin, so with the relative setting the same lookup must give true for
// her and false for bob, and false for a name without an account.
TEST(QuietLogin, HushFileInHomeOrListOfShellsAndUsers)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        add_accounts();
        ASSERT_TRUE(tk::write_file("/home/alice/.hushlogin", ""));
        struct Case {
            std::string defs;
            std::optional<std::string> list;  // content of /etc/hushlogins
            const char* user;
            bool quiet;
        };
        const std::string relative = "HUSHLOGIN_FILE .hushlogin\n";
        const std::string absolute = "HUSHLOGIN_FILE /etc/hushlogins\n";
        // List lines are compared whole: "caro", "carol2" and "/bin/b" must not match carol or a
        // shell. The "# quiet ones" line has no special meaning in the list; it simply equals no
        // name or shell.
        const Case cases[] = {
            {"", std::nullopt, "alice", false},
            {relative, std::nullopt, "alice", true},
            {relative, std::nullopt, "bob", false},
            {relative, std::nullopt, "nobody-here", false},
            {absolute, "/bin/bash\n", "bob", true},
            {absolute, "/bin/bash\n", "carol", false},
            {absolute, "# quiet ones\ncarol\n", "carol", true},
            {absolute, "/bin/bash\ncarol", "carol", true},  // last line without a line feed
            {absolute, "caro\ncarol2\n/bin/b\n", "carol", false},
            {absolute, std::nullopt, "alice", false},  // the list does not exist
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.defs + " " + c.list.value_or("(no list)") + " " + c.user);
            // Every case rewrites the settings and removes the list, or a case without a list
            // would still find the one before it.
            ASSERT_TRUE(write_login_defs(c.defs));
            ::unlink("/etc/hushlogins");
            if (c.list) {
                ASSERT_TRUE(tk::write_file("/etc/hushlogins", *c.list));
            }
            auto r = run_forked([&] { return quiet_login_wanted(c.user) ? 1 : 0; });
            ASSERT_TRUE(r.status.exited) << tk::describe(r.status);
            EXPECT_EQ(r.status.code, c.quiet ? 1 : 0);
        }
    });
}

// The root program looks for the file in the home directory as the user
// would: with the user's supplementary groups as well, and as root again
// afterwards (its groups and its reach as root unchanged).
TEST(QuietLogin, HushFileIsLookedUpWithTheUsersGroupsAndRootComesBack)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        add_accounts();
        // Alice belongs to staff and bob does not, so the same link target below is within reach
        // for her alone.
        ASSERT_TRUE(tk::add_group("staff", 1100, {"alice"}));
        ASSERT_TRUE(write_login_defs("HUSHLOGIN_FILE .hushlogin\n"));
        // A place only root and the group staff reach, and one that root
        // reaches only by its file-system capabilities.
        ASSERT_TRUE(tk::make_dirs("/run/staff", 0750));
        ASSERT_EQ(::chown("/run/staff", 0, 1100), 0);
        ASSERT_EQ(::chmod("/run/staff", 0750), 0);
        ASSERT_TRUE(tk::write_file("/run/staff/hush", ""));
        ASSERT_TRUE(tk::make_dirs("/run/private", 0700));
        ASSERT_TRUE(tk::write_file("/run/private/secret", "", 0600));
        // Owned by carol with mode 0700, the directory gives user ID 0 no rights through its
        // permission bits. Root gets in by its capabilities only, so a later stat of the secret
        // tells whether they came back.
        ASSERT_EQ(::chown("/run/private", 1002, 1002), 0);
        ASSERT_EQ(::symlink("/run/staff/hush", "/home/alice/.hushlogin"), 0);
        ASSERT_EQ(::symlink("/run/staff/hush", "/home/bob/.hushlogin"), 0);
        // Neither user has this pair of groups, so a group list left over from the lookup would
        // show.
        const gid_t root_groups[] = {0, 42};
        for (const auto& [user, quiet] : {std::pair{"alice", true}, std::pair{"bob", false}}) {
            SCOPED_TRACE(user);
            // The copy `user = user` is needed because a structured binding cannot be captured by
            // a lambda before C++20.
            auto r = run_forked([&, user = user] {
                // Codes 10 to 13 each name the step that failed and stay apart from the results 0
                // and 1.
                if (::setgroups(2, root_groups) != 0)
                    return 10;
                const int result = quiet_login_wanted(user) ? 1 : 0;
                gid_t groups[8];
                const int count = ::getgroups(8, groups);
                if (count != 2 || groups[0] != 0 || groups[1] != 42)
                    return 11;
                // Setting the invalid ID -1 changes nothing and returns the current ID, so this
                // only reads both file-system IDs, which must be 0 again.
                if (::setfsuid(static_cast<uid_t>(-1)) != 0 || ::setfsgid(static_cast<gid_t>(-1)) != 0)
                    return 12;
                struct stat st{};
                if (::stat("/run/private/secret", &st) != 0)
                    return 13;
                return result;
            });
            ASSERT_TRUE(r.status.exited) << tk::describe(r.status);
            EXPECT_EQ(r.status.code, quiet ? 1 : 0);
        }
    });
}

TEST(TerminalTypeFile, SetsTermForTheLoginTerminalOnly)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        struct Case {
            std::string defs;
            std::optional<std::string> file;  // content of /etc/ttytype
            const char* inherited_term;
            std::string want;  // TERM afterwards, "(unset)" when none
        };
        const std::string key = "TTYTYPE_FILE /etc/ttytype\n";
        // A commented line must be skipped although its second field names the terminal, and a
        // line with one field must not count. Fields may be split by a space or a tab, and an
        // inherited "xterm" wins over the file's "vt100".
        const Case cases[] = {
            {key, "vt100 /dev/ttyS0\n", nullptr, "vt100"},
            {key, "# console types\nlinux /dev/tty1\nvt100\t/dev/ttyS0\n", nullptr, "vt100"},
            {key, "vt100 /dev/ttyS0", nullptr, "vt100"},  // last line without a line feed
            {key, "#vt100 /dev/ttyS0\n", nullptr, "(unset)"},
            {key, "vt100 /dev/ttyS1\nvt100\n", nullptr, "(unset)"},
            {key, "vt100 /dev/ttyS0\n", "xterm", "xterm"},
            {key, std::nullopt, nullptr, "(unset)"},
            {"", "vt100 /dev/ttyS0\n", nullptr, "(unset)"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.file.value_or("(no file)"));
            ASSERT_TRUE(write_login_defs(c.defs));
            ::unlink("/etc/ttytype");
            if (c.file) {
                ASSERT_TRUE(tk::write_file("/etc/ttytype", *c.file));
            }
            auto r = run_forked([&] {
                // By then the session environment is the process environment.
                init_session_env();
                // Added before the switch below, so that the lookup finds TERM already set, as
                // with a value inherited at login.
                if (c.inherited_term)
                    addenv("TERM", c.inherited_term);
                use_session_env();
                term_from_type_file("/dev/ttyS0");
                const char* term = std::getenv("TERM");
                std::printf("%s", term ? term : "(unset)");
                return 0;
            });
            EXPECT_TRUE(r.status.exited && r.status.code == 0) << tk::describe(r.status);
            EXPECT_EQ(r.out, c.want);
            EXPECT_EQ(r.err, "");
        }
    });
}

// The file can be found but not opened: stat needs no read permission on it, while fopen does.
// That leads to the branch that prints the error and leaves TERM unset.
TEST(TerminalTypeFile, UnreadableFileIsReported)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(write_login_defs("TTYTYPE_FILE /etc/ttytype\n"));
        ASSERT_TRUE(tk::write_file("/etc/ttytype", "vt100 /dev/ttyS0\n", 0600));
        // The session child runs as the user by then.
        auto r = run_forked([] {
            init_session_env();
            use_session_env();
            // All three user IDs are changed, which also drops root's capabilities; otherwise mode
            // 0600 would not stop the open. The environment is set up first, as in the session
            // child.
            if (::setresuid(1000, 1000, 1000) != 0)
                return 2;
            term_from_type_file("/dev/ttyS0");
            return std::getenv("TERM") ? 3 : 0;
        });
        EXPECT_TRUE(r.status.exited && r.status.code == 0) << tk::describe(r.status);
        EXPECT_EQ(r.err, "/etc/ttytype: Permission denied\n");
    });
}

}  // namespace
