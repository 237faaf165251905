/*
 * Runs the launcher as a separate program in a sandbox and checks what the server it starts, a
 * recorder, reports about its ids, directory, arguments and environment. The cases take the three
 * ways through launch_server that end in an exec or a refusal: the full start as root, the
 * information request of a refused caller, and an execv that returns. Each round calls
 * setup_server first, then writes a policy if it needs one, then launches, because the launcher
 * reads the link and the policy at startup.
 */
#include "launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launch_test_support.h"

namespace {

bool socket_dir_exists()
{
    // lstat does not follow a symbolic link, so even a dangling link under this name counts as
    // existing.
    struct stat st {};
    return ::lstat("/tmp/.X11-unix", &st) == 0;
}

TEST(Launcher, AuthorisedCallerGetsTheServerAsRoot)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox&) {
        // Root and an ordinary user must end with the same effective and saved ids, 0; only the
        // real id tells them apart.
        for (uid_t uid : {dgtest::kUser, uid_t{0}}) {
            dgtest::setup_server();
            dgtest::write_policy("allowed_users=anybody\n");
            dgtest::LaunchOptions o;
            o.uid = uid;
            // The blank inside one argument and the empty argument would be lost or split if the
            // command line were ever rebuilt as text instead of being passed on as argv.
            o.args = {":0", "-auth", "/tmp/with space", "", "vt7"};
            dgtest::Launch r = dgtest::launch(o);
            ASSERT_TRUE(r.server) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.server->ruid, uid);
            EXPECT_EQ(r.server->euid, 0u);
            EXPECT_EQ(r.server->suid, 0u);
            EXPECT_EQ(r.server->rgid, uid == 0 ? 0u : dgtest::kUserGroup);
            EXPECT_EQ(r.server->cwd, "/etc/X11");
            EXPECT_EQ(r.server->argv, (std::vector<std::string>{"X", ":0", "-auth", "/tmp/with space", "", "vt7"}));
            EXPECT_EQ(r.server->env, o.env);
            EXPECT_EQ(r.server->umask, 022u);
        }
    });
}

// A refused user may run the server as themselves to ask it for
// information, from where they are, and nothing is prepared for a display.
TEST(Launcher, RefusedCallerMayAskForInformation)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox&) {
        ASSERT_TRUE(tk::make_dirs("/tmp/work", 0777));
        // No policy is written in this test, so ROOTONLY applies and the ordinary caller is
        // refused. The information option must then be the only argument and match in case:
        // "-version" runs, while "-version :1" and "-VERSION" do not.
        const struct {
            const char* link;  // server link target; nullptr: the recorder
            std::vector<std::string> args;
            bool runs;
        } cases[] = {
            {nullptr, {"-help"}, true},
            {nullptr, {"-showconfig"}, true},
            {nullptr, {"-version"}, true},
            {nullptr, {"-showDefaultModulePath"}, true},
            {nullptr, {"-showDefaultLibPath"}, true},
            // A relative link target names a program in /etc/X11, not in the caller's directory.
            {"Xreal", {"-version"}, true},
            {nullptr, {"-version", ":1"}, false},
            {nullptr, {":1", "-version"}, false},
            {nullptr, {"-VERSION"}, false},
            {nullptr, {}, false},
        };
        for (const auto& c : cases) {
            const std::string what = (c.args.empty() ? std::string("(none)") : c.args[0]) + " " +
                                     (c.link ? c.link : "") + " (" + std::to_string(c.args.size()) + ")";
            dgtest::setup_server(c.link ? c.link : tk::recorder_program());
            // A relative link target needs a real program under that name in the server's
            // directory, or the exec would fail.
            if (c.link)
                dgtest::install_server_copy(c.link);
            dgtest::LaunchOptions o;
            o.args = c.args;
            o.cwd = "/tmp/work";
            dgtest::Launch r = dgtest::launch(o);
            // Holds for both outcomes, since a refused caller leaves launch_server before
            // prepare_socket_dir is reached.
            EXPECT_FALSE(socket_dir_exists()) << what;
            if (!c.runs) {
                dgtest::expect_refused(r, dgtest::kNotAuthorised, what);
                continue;
            }
            ASSERT_TRUE(r.server) << what << ": " << r.err;
            EXPECT_EQ(r.server->ruid, dgtest::kUser) << what;
            EXPECT_EQ(r.server->euid, dgtest::kUser) << what;
            // The saved id matters as much as the effective one: if it were still 0, the server
            // could take root back.
            EXPECT_EQ(r.server->suid, dgtest::kUser) << what;
            EXPECT_EQ(r.server->cwd, "/tmp/work") << what;
            std::vector<std::string> argv = {"X"};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            EXPECT_EQ(r.server->argv, argv) << what;
        }
    });
}

TEST(Launcher, FailedExecIsReported)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox&) {
        // A directory passes the executable test but cannot be executed.
        ASSERT_TRUE(tk::make_dirs("/tmp/server.d", 0755));
        // The policy picks which execv fails: "anybody" goes through the full start, while
        // "rootonly" with "-version" goes through run_informational, and each has its own message.
        const struct {
            const char* policy;
            std::vector<std::string> args;
            const char* err;
        } cases[] = {
            {"allowed_users=anybody\n", {":0"}, "X: exec of /tmp/server.d failed\n"},
            {"allowed_users=rootonly\n", {"-version"}, "X: unprivileged exec of /tmp/server.d failed, aborting.\n"},
        };
        for (const auto& c : cases) {
            dgtest::setup_server("/tmp/server.d");
            dgtest::write_policy(c.policy);
            dgtest::LaunchOptions o;
            o.args = c.args;
            dgtest::Launch r = dgtest::launch(o);
            dgtest::expect_refused(r, c.err, c.policy);
        }
    });
}

}  // namespace
