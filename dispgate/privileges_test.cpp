#include "privileges.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>

#include "launch_test_support.h"

namespace {

// Arguments that could abuse root make the server run as the caller; the
// rest of the start is unchanged.
TEST(Privileges, RiskyArgumentsCostRoot)
{
    TK_REQUIRE_ROOT();
    const std::string long_arg(257, 'l');
    const std::string limit_arg(256, 'l');
    struct Case {
        std::vector<std::string> args;
        bool keeps_root;
    } cases[] = {
        {{"-config", "/tmp/my.conf"}, false},
        {{":0", "-xf86config", "/tmp/my.conf"}, false},
        {{":0", long_arg}, false},
        {{"-config", "/tmp/my.conf", long_arg, "-xf86config", "x"}, false},
        {{":0", limit_arg}, true},
        {{":0", "-configdir", "/tmp"}, true},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        for (const Case& c : cases) {
            const std::string what = c.args[0] + " " + c.args[1].substr(0, 20) + " (" + std::to_string(c.args.size()) + ")";
            dgtest::setup_server();
            dgtest::write_policy("allowed_users=anybody\n");
            dgtest::LaunchOptions o;
            o.args = c.args;
            dgtest::Launch r = dgtest::launch(o);
            ASSERT_TRUE(r.server) << what << ": " << r.err;
            const uid_t expected = c.keeps_root ? 0 : dgtest::kUser;
            EXPECT_EQ(r.server->ruid, dgtest::kUser) << what;
            EXPECT_EQ(r.server->euid, expected) << what;
            EXPECT_EQ(r.server->suid, expected) << what;
            EXPECT_EQ(r.server->cwd, "/etc/X11") << what;
            std::vector<std::string> argv = {"X"};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            EXPECT_EQ(r.server->argv, argv) << what;
        }
    });
}

// Without the capability to change user ids, setuid() as root changes only
// the effective id and leaves root in the saved one, from where the server
// could take it back. The launcher must see that and stop.
TEST(Privileges, IncompleteDropIsRefused)
{
    TK_REQUIRE_ROOT();
    const std::string long_arg(300, 'l');
    struct Case {
        const char* policy;
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {"allowed_users=anybody\n", {"-config", "/tmp/my.conf"},
         "X unable to drop setuid privileges for alternate config: Operation not permitted\n"},
        {"allowed_users=anybody\n", {":0", long_arg},
         "X unable to drop setuid privileges for suspiciously long argument: Operation not permitted\n"},
        {"allowed_users=rootonly\n", {"-version"}, "X unable to drop setuid privileges: Operation not permitted\n"},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        // Programs started from here on get no CAP_SETUID from a set-user-ID root file.
        ASSERT_EQ(::prctl(PR_CAPBSET_DROP, CAP_SETUID, 0, 0, 0), 0);
        for (const Case& c : cases) {
            dgtest::setup_server();
            dgtest::write_policy(c.policy);
            dgtest::LaunchOptions o;
            o.args = c.args;
            // In this half-dropped state a sanitizer build cannot inspect its
            // own process at exit; the plain build ignores the setting.
            o.env.push_back("ASAN_OPTIONS=detect_leaks=0");
            dgtest::Launch r = dgtest::launch(o);
            dgtest::expect_refused(r, c.err, c.args[0]);
        }
    });
}

}  // namespace
