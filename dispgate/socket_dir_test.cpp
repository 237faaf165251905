/*
 * Launches the server with the socket directory missing, sound or spoilt in one respect, and
 * expects either an exact refusal or a directory that ends up root:root with mode 01777. Rows
 * share one sandbox, so each starts by restoring the setup before its own arrangement is applied.
 * The rows that arrange nothing, and make_dir(), count on kSocketDir being absent at that point.
 */
#include "socket_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "launch_test_support.h"

namespace {

constexpr const char* kSuspiciousOwner = "X: /tmp/.X11-unix has suspicious ownership (not root:root), aborting.\n";
// The message shows 1777 because %o prints the mode without a leading zero.
constexpr const char* kSuspiciousMode =
    "X: /tmp/.X11-unix has suspicious mode (not 1777) or is not a directory, aborting.\n";

// The mode is set by chmod() at the end because mkdir() filters its mode through the umask: 01777
// under a mask of 022 would become 01755.
void make_dir(const char* path, mode_t mode, uid_t uid, gid_t gid)
{
    ASSERT_EQ(::mkdir(path, 0700), 0) << path;
    ASSERT_EQ(::chown(path, uid, gid), 0) << path;
    ASSERT_EQ(::chmod(path, mode), 0) << path;
}

TEST(SocketDir, CreatedOrCheckedBeforeTheServerStarts)
{
    TK_REQUIRE_ROOT();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        uid_t uid;
        const char* err;  // nullptr: the server runs
    } cases[] = {
        {"missing, made for a user", [] {}, dgtest::kUser, nullptr},
        {"missing, made for root", [] {}, 0, nullptr},
        {"present and sound", [] { make_dir(kSocketDir, 01777, 0, 0); }, dgtest::kUser, nullptr},
        {"owned by the user", [] { make_dir(kSocketDir, 01777, dgtest::kUser, dgtest::kUserGroup); },
         dgtest::kUser, kSuspiciousOwner},
        {"group of the user", [] { make_dir(kSocketDir, 01777, 0, dgtest::kUserGroup); }, 0,
         kSuspiciousOwner},
        {"no sticky bit", [] { make_dir(kSocketDir, 0777, 0, 0); }, dgtest::kUser, kSuspiciousMode},
        {"not world-writable", [] { make_dir(kSocketDir, 0755, 0, 0); }, dgtest::kUser, kSuspiciousMode},
        {"symbolic link to a sound directory",
         [] {
             make_dir("/tmp/sockets", 01777, 0, 0);
             // lstat() looks at the link itself, whose type is not a directory, so the sound
             // directory behind it does not help.
             ASSERT_EQ(::symlink("/tmp/sockets", kSocketDir), 0);
         },
         dgtest::kUser, kSuspiciousMode},
        {"regular file",
         [] {
             ASSERT_TRUE(tk::write_file(kSocketDir, ""));
             // The permission bits are right here, which leaves the file type as the only
             // difference the mode check can find.
             ASSERT_EQ(::chmod(kSocketDir, 01777), 0);
         },
         dgtest::kUser, kSuspiciousMode},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        for (const Case& c : cases) {
            dgtest::setup_server();
            ::rmdir("/tmp/sockets");
            dgtest::write_policy("allowed_users=anybody\n");
            c.arrange();
            dgtest::LaunchOptions o;
            o.uid = c.uid;
            // With this mask in force, mkdir() alone would turn 01777 into 01700.
            o.umask = 077;  // a restrictive caller must not weaken the directory
            dgtest::Launch r = dgtest::launch(o);
            if (c.err) {
                dgtest::expect_refused(r, c.err, c.what);
                continue;
            }
            EXPECT_TRUE(r.server) << c.what << ": " << r.err;
            struct stat st {};
            ASSERT_EQ(::lstat(kSocketDir, &st), 0) << c.what;
            EXPECT_EQ(st.st_mode, static_cast<mode_t>(S_IFDIR | 01777)) << c.what;
            EXPECT_EQ(st.st_uid, 0u) << c.what;
            EXPECT_EQ(st.st_gid, 0u) << c.what;
            // The launcher clears its mask while it creates the directory, and a mask survives
            // exec, so a missed restore would show up here as 0.
            EXPECT_EQ(r.server->umask, 077u) << c.what << ": the caller's mask is restored";
        }
    });
}

}  // namespace
