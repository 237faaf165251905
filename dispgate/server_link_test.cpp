/*
 * Runs the set-user-ID launcher against one arrangement of /etc/X11/X after another and compares
 * what comes out with exact text. A table row holds a function that shapes the link, the caller's
 * user id and the expected refusal, or null when the server has to start. For each row the loop
 * restores the server setup, writes a permissive policy, applies the arrangement and launches. The
 * arrangement comes last so that it can undo what the earlier steps put in place.
 */
#include "server_link.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "launch_test_support.h"

namespace {

// The set-user-ID copy of the launcher the tests run.
std::string launcher()
{
    return tk::install_setuid_copy(tk::built_program("Dispgate"), "X");
}

// The old entry goes first because symlink() does not replace an existing name; a failed unlink is
// ignored, as the entry may already be gone. The target need not exist, which the dangling case
// relies on.
void relink(const std::string& target)
{
    ::unlink("/etc/X11/X");
    ASSERT_EQ(::symlink(target.c_str(), "/etc/X11/X"), 0) << target;
}

// Builds a path of exactly the given length that still resolves to /etc/X11/Xreal. The fixed parts
// take 9 + 5 = 14 bytes, so 1024 leaves 1010, filled by 505 times "./", and 1025 leaves 1011,
// filled by one "/" and the same 505. A length below 14 cannot be met and fails the size check.
std::string padded_server_path(size_t length)
{
    // "/etc/X11/" + "./" * n + "Xreal", with one more "/" for an odd length.
    std::string path = "/etc/X11/";
    const size_t tail = 5;
    if ((length - path.size() - tail) % 2 != 0)
        path += "/";
    while (path.size() + tail < length)
        path += "./";
    path += "Xreal";
    EXPECT_EQ(path.size(), length);
    return path;
}

// The row that also removes Dispgate.config still expects the message about the link, which pins
// the link check ahead of any complaint about that file.
TEST(ServerLink, ChecksInOrderWithExactMessages)
{
    TK_REQUIRE_ROOT();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        uid_t uid;
        const char* err;  // nullptr: the server runs
    } cases[] = {
        {"missing", [] { ::unlink("/etc/X11/X"); }, dgtest::kUser,
         "X: cannot stat /etc/X11/X (No such file or directory), aborting.\n"},
        {"missing, unauthorised caller",
         [] {
             ::unlink("/etc/X11/X");
             ::unlink("/etc/X11/Dispgate.config");
         },
         dgtest::kUser, "X: cannot stat /etc/X11/X (No such file or directory), aborting.\n"},
        {"regular file",
         [] {
             ::unlink("/etc/X11/X");
             // lstat() accepts a regular file; it is readlink() that fails with EINVAL, hence
             // "Invalid argument".
             dgtest::install_server_copy("X");
         },
         dgtest::kUser, "X: cannot read /etc/X11/X symbolic link (Invalid argument), aborting.\n"},
        {"back to /usr/bin/X", [] { relink("/usr/bin/X"); }, dgtest::kUser,
         "X: /etc/X11/X points back to X wrapper executable, aborting.\n"},
        {"back to /usr/bin/X11/X", [] { relink("/usr/bin/X11/X"); }, 0,
         "X: /etc/X11/X points back to X wrapper executable, aborting.\n"},
        {"back to /usr/X11R6/bin/X", [] { relink("/usr/X11R6/bin/X"); }, dgtest::kUser,
         "X: /etc/X11/X points back to X wrapper executable, aborting.\n"},
        // The launcher itself under another name: it would start itself
        // over and over.
        {"back to the launcher", [] { relink(launcher()); }, dgtest::kUser,
         "X: /etc/X11/X points back to X wrapper executable, aborting.\n"},
        {"back to the launcher through another link",
         [] {
             ::unlink("/etc/X11/Xalias");
             ASSERT_EQ(::symlink(launcher().c_str(), "/etc/X11/Xalias"), 0);
             // The text "Xalias" matches no wrapper path, so only the comparison of device and
             // inode, made after following both links, can catch this one.
             relink("Xalias");
         },
         0, "X: /etc/X11/X points back to X wrapper executable, aborting.\n"},
        {"back to the launcher under another file name",
         [] {
             const std::string other = "/run/setuid/Dispgate";
             ::unlink(other.c_str());
             // A hard link shares the launcher's inode, so the file is recognised although its
             // name is new. Both names must lie on one file system, or link() fails.
             ASSERT_EQ(::link(launcher().c_str(), other.c_str()), 0);
             relink(other);
         },
         dgtest::kUser, "X: /etc/X11/X points back to X wrapper executable, aborting.\n"},
        {"not executable",
         [] {
             // Mode 0644 has no execute bit for anyone, so this would be refused for root as well.
             tk::write_file("/etc/X11/Xplain", "plain\n", 0644);
             relink("/etc/X11/Xplain");
         },
         dgtest::kUser, "/etc/X11/X is not executable\n"},
        {"dangling", [] { relink("/etc/X11/Xgone"); }, dgtest::kUser, "/etc/X11/X is not executable\n"},
        // Executable by root only: the real user is asked, not the effective root.
        {"root's program, user",
         [] {
             ::chmod(dgtest::install_server_copy("Xroot").c_str(), 0700);
             relink("/etc/X11/Xroot");
         },
         dgtest::kUser, "/etc/X11/X is not executable\n"},
        {"root's program, root",
         [] {
             ::chmod(dgtest::install_server_copy("Xroot").c_str(), 0700);
             // The same 0700 file as in the row before; only the caller's user id differs, and
             // that alone turns the refusal into a start.
             relink("/etc/X11/Xroot");
         },
         0, nullptr},
        {"relative target",
         [] {
             dgtest::install_server_copy("Xreal");
             relink("Xreal");
         },
         dgtest::kUser, nullptr},
        {"relative target up and back",
         [] {
             dgtest::install_server_copy("Xreal");
             // Resolved from the link's own directory this is /etc/X11/../X11/Xreal, so it works
             // only if the launcher does not take it relative to the caller's directory.
             relink("../X11/Xreal");
         },
         dgtest::kUser, nullptr},
        {"1024-byte target",
         [] {
             dgtest::install_server_copy("Xreal");
             relink(padded_server_path(1024));
         },
         dgtest::kUser, nullptr},
        // Longer than the link buffer: refused, not cut to another path.
        {"1025-byte target",
         [] {
             dgtest::install_server_copy("Xreal");
             // The path leads to a working server, so its length is the only ground for refusal:
             // readlink() returns 1025, one more than the limit of 1024.
             relink(padded_server_path(1025));
         },
         dgtest::kUser, "X: cannot read /etc/X11/X symbolic link (File name too long), aborting.\n"},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        for (const Case& c : cases) {
            dgtest::setup_server();
            dgtest::write_policy("allowed_users=anybody\n");
            c.arrange();
            dgtest::LaunchOptions o;
            o.uid = c.uid;
            o.args = {":0", "-nolisten", "tcp"};
            dgtest::Launch r = dgtest::launch(o);
            if (c.err) {
                dgtest::expect_refused(r, c.err, c.what);
            } else {
                // Has to be an ASSERT, since the next lines dereference r.server. It leaves the
                // lambda, so the remaining rows are not run.
                ASSERT_TRUE(r.server) << c.what << ": " << r.err;
                EXPECT_EQ(r.server->euid, 0u) << c.what;
                // The server sees "X" as its own name whatever path the link gave, followed by the
                // caller's arguments in their order.
                EXPECT_EQ(r.server->argv, (std::vector<std::string>{"X", ":0", "-nolisten", "tcp"})) << c.what;
            }
        }
    });
}

}  // namespace
