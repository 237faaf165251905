#include "console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "launch_test_support.h"

namespace {

TEST(ConsoleDevice, ByMajorAndMinor)
{
    struct Case {
        unsigned maj, min;
        bool console;
    } cases[] = {
        {4, 0, true},     // the current virtual console
        {4, 1, true},
        {4, 63, true},
        {4, 64, false},   // serial lines
        {4, 255, false},
        {4, 257, false},  // low byte of the minor is 1
        {5, 1, true},     // the system console
        {5, 0, false},    // /dev/tty: whatever terminal the caller has
        {5, 2, false},    // /dev/ptmx: anybody can open it
        {136, 0, false},  // a pseudo-terminal
        {1, 3, false},    // /dev/null
        {260, 1, false},  // low byte of the major is 4
        {261, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_console_device(makedev(c.maj, c.min)), c.console) << c.maj << ":" << c.min;
}

// Under the CONSOLE policy an ordinary user starts the server as root only
// when standard input is a console the user really has open, as a user
// logged in on it holds it: open for reading and writing.
TEST(ConsoleDevice, StandardInputDecidesUnderConsolePolicy)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox&) {
        dgtest::setup_server();
        dgtest::write_policy("allowed_users=console\n");
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        // Only consoles the machine has already allocated are opened: the
        // first one (allocated at boot), the current one and the system
        // console. Opening any other virtual console would make the kernel
        // allocate it; the device numbers of those are covered above.
        const bool first_console = ::access("/sys/class/vc/vcs1", F_OK) == 0;
        constexpr int kHeld = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
        constexpr int kPath = O_PATH | O_CLOEXEC;
        constexpr int kReadOnly = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
        constexpr int kWriteOnly = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
        struct Case {
            std::string device;
            int flags;
            bool authorised;
        } cases[] = {
            {"/dev/tty0", kHeld, true},
            {"/dev/tty1", kHeld, true},
            {"/dev/console", kHeld, true},
            {"/dev/ttyS0", kHeld, false},
            {pty.slave_path(), kHeld, false},
            {"/dev/ptmx", kHeld, false},
            {"/dev/null", kHeld, false},
            // What anybody can get of a console that is not theirs: a path
            // descriptor needs no right on the device at all, and a caller
            // with only one direction of it is not sitting at it either.
            {"/dev/tty1", kPath, false},
            {"/dev/tty0", kPath, false},
            {"/dev/console", kPath, false},
            {"/dev/tty1", kReadOnly, false},
            {"/dev/tty1", kWriteOnly, false},
        };
        for (const Case& c : cases) {
            const std::string what = c.device + (c.flags == kHeld       ? " read-write"
                                                 : c.flags == kPath     ? " as a path"
                                                 : c.flags == kReadOnly ? " read-only"
                                                                        : " write-only");
            if (c.device == "/dev/tty1" && (c.flags & O_PATH) == 0 && !first_console) {
                ADD_FAILURE() << "the machine's first virtual console is not allocated; " << what << " not tried";
                continue;
            }
            tk::Fd in(::open(c.device.c_str(), c.flags));
            ASSERT_TRUE(in.valid()) << what << ": " << std::strerror(errno);
            dgtest::LaunchOptions o;
            o.stdin_fd = in.get();
            dgtest::Launch r = dgtest::launch(o);
            if (c.authorised) {
                ASSERT_TRUE(r.server) << what << ": " << r.err;
                EXPECT_EQ(r.server->euid, 0u) << what;
                EXPECT_EQ(r.server->ruid, dgtest::kUser) << what;
            } else {
                dgtest::expect_refused(r, dgtest::kNotAuthorised, what);
            }
        }

        // /dev/tty is the caller's own terminal, here a pty.
        dgtest::LaunchOptions o;
        o.pty = &pty;
        o.in_child = [] {
            int fd = ::open("/dev/tty", O_RDONLY);
            if (fd < 0 || ::dup2(fd, 0) != 0)
                _exit(121);
        };
        dgtest::Launch r = dgtest::launch(o);
        dgtest::expect_refused(r, dgtest::kNotAuthorised, "/dev/tty");

        // Root needs no console.
        o = {};
        o.uid = 0;
        o.pty = &pty;
        r = dgtest::launch(o);
        ASSERT_TRUE(r.server) << r.err;
        EXPECT_EQ(r.server->euid, 0u);
    });
}

}  // namespace
