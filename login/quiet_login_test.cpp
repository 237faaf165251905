// Quiet logins, end to end: the session is opened silently, the shell is
// told HUSHLOGIN=TRUE, and the failure report is left out.
#include <unistd.h>

#include <optional>

#include "records_site_test_support.h"
#include "testkit.h"

namespace {

using login_test::answer;
using login_test::password;

// pam_echo shows its text while the session opens, unless asked to be silent.
std::string stack_with_banner()
{
    // The echo module is optional, so its failure alone does not refuse the session, and it comes
    // after the normal stack, which keeps its own order.
    return tk::pam_stack_unix() + "session optional pam_echo.so session-banner\n";
}

// Logs alice in once per case, each in a sandbox of its own, and compares two independent signs of
// quietness: the HUSHLOGIN value the recorder saw as the shell and the banner in the terminal's
// output.
TEST(LoginQuiet, HushFileSilencesTheSession)
{
    TK_REQUIRE_ROOT();
    struct Case {
        const char* what;
        std::string defs;
        bool hush_in_home;
        std::optional<std::string> list;  // /etc/hushlogins
        bool quiet;
    };
    const std::string relative = "HUSHLOGIN_FILE .hushlogin\n";
    const std::string absolute = "HUSHLOGIN_FILE /etc/hushlogins\n";
    // The first case has the file in the home directory but no setting, so the file alone must not
    // be enough. Alice's shell is the recorder, which is why the last list, with bob and /bin/sh,
    // matches neither her name nor her shell.
    const Case cases[] = {
        {"no setting", "", true, std::nullopt, false},
        {"file in the home directory", relative, true, std::nullopt, true},
        {"no file in the home directory", relative, false, std::nullopt, false},
        {"list names the shell", absolute, false, "/bin/sh\n" + tk::recorder_program() + "\n", true},
        {"list names the user on its last line", absolute, false, "bob\nalice", true},
        {"list names others", absolute, false, "bob\n/bin/sh\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tk::in_sandbox([&](tk::Sandbox&) {
            ASSERT_TRUE(login_test::write_login_site(c.defs, stack_with_banner()));
            ASSERT_TRUE(login_test::add_alice());
            // The file is empty because only its existence counts for a relative name.
            if (c.hush_in_home) {
                ASSERT_TRUE(tk::write_file("/home/alice/.hushlogin", ""));
            }
            if (c.list) {
                ASSERT_TRUE(tk::write_file("/etc/hushlogins", *c.list));
            }
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            auto p = login_test::start_on_line(pty, {"--", "alice"});
            ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
            auto r = login_test::take_recording();
            ASSERT_TRUE(r) << pty.transcript();
            EXPECT_EQ(r->getenv("HUSHLOGIN"), c.quiet ? "TRUE" : "FALSE");
            EXPECT_TRUE(p.wait().exited);
            // Collects what is still in the terminal after login has ended; without it a banner
            // not yet read would pass for a missing one.
            pty.read_for(100);
            // Both sides are truth values: a quiet case needs the banner absent, any other case
            // needs it present.
            EXPECT_EQ(pty.transcript().find("session-banner") == std::string::npos, c.quiet) << pty.transcript();
        });
    }
}

// A link in the home directory to a path only root can reach must give the
// same outcome whether that path exists or not: the file is looked for
// with the user's rights, before the session as afterwards.
TEST(LoginQuiet, HushFileInTheHomeIsLookedUpWithTheUsersRights)
{
    TK_REQUIRE_ROOT();
    for (const bool target_exists : {true, false}) {
        SCOPED_TRACE(target_exists ? "root-only target exists" : "root-only target missing");
        tk::in_sandbox([&](tk::Sandbox&) {
            ASSERT_TRUE(login_test::write_login_site("HUSHLOGIN_FILE .hushlogin\n", stack_with_banner()));
            ASSERT_TRUE(login_test::add_alice());
            // With mode 0700 alice cannot search this directory, so her lookup through the link
            // fails in both rounds. A lookup with root's rights would succeed in the first round
            // only, and HUSHLOGIN would then differ.
            ASSERT_TRUE(tk::make_dirs("/run/private", 0700));
            if (target_exists) {
                ASSERT_TRUE(tk::write_file("/run/private/secret", "", 0600));
            }
            // A symbolic link can be made without its target, so the second round gets the same
            // link as the first.
            ASSERT_EQ(::symlink("/run/private/secret", "/home/alice/.hushlogin"), 0);
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            auto p = login_test::start_on_line(pty, {"--", "alice"});
            ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
            auto r = login_test::take_recording();
            ASSERT_TRUE(r) << pty.transcript();
            EXPECT_EQ(r->getenv("HUSHLOGIN"), "FALSE");
            EXPECT_TRUE(p.wait().exited);
            pty.read_for(100);
            EXPECT_NE(pty.transcript().find("session-banner"), std::string::npos) << pty.transcript();
        });
    }
}

// Runs the login pass twice, outside and then inside the subsystem root, with three failures on
// record inside. The quiet login must suppress the report of them but still clear the count.
TEST(LoginQuiet, QuietLoginLeavesOutTheFailureReport)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        const std::string root = login_test::subsystem_root;
        ASSERT_TRUE(login_test::write_login_site("FAILLOG_ENAB yes\nHUSHLOGIN_FILE .hushlogin\n", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::make_subsystem_root(tk::pam_stack_unix()));
        // The outer account's home is the subsystem root itself, so this file under the inner home
        // is found only by the pass that runs inside.
        ASSERT_TRUE(tk::write_file(root + "/home/alice/.hushlogin", ""));
        tk::FailRecord failures;
        failures.failures = 3;
        failures.last_time = static_cast<int32_t>(::time(nullptr)) - 60;
        ASSERT_TRUE(tk::write_fail_record(root + "/var/log/faillog", 1000, failures));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = login_test::start_on_line(pty, {"--", "alice"});
        // One password for the outer pass and one for the inner; both accounts have the same
        // password.
        ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
        ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
        auto r = login_test::take_recording();
        ASSERT_TRUE(r) << pty.transcript();
        EXPECT_EQ(r->getenv("HUSHLOGIN"), "TRUE");
        EXPECT_TRUE(p.wait().exited);
        pty.read_for(100);
        EXPECT_EQ(pty.transcript().find("since last login"), std::string::npos) << pty.transcript();
        // The missing report alone would also fit a login that never touched the record; the count
        // going from 3 to 0 shows that it was handled.
        auto after = tk::read_fail_record(root + "/var/log/faillog", 1000);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->failures, 0) << "the count is reset all the same";
    });
}

}  // namespace
