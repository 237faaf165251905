#include "console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/sysmacros.h>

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
// from a console.
TEST(ConsoleDevice, StandardInputDecidesUnderConsolePolicy)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox&) {
        dgtest::setup_server();
        dgtest::write_policy("allowed_users=console\n");
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        struct Case {
            std::string device;
            bool authorised;
        } cases[] = {
            {"/dev/tty1", true},
            {"/dev/tty2", true},
            {"/dev/console", true},
            {"/dev/ttyS0", false},
            {pty.slave_path(), false},
            {"/dev/ptmx", false},
            {"/dev/null", false},
        };
        for (const Case& c : cases) {
            // O_PATH: the launcher only looks at what standard input is, and
            // a path descriptor never runs the driver's open, so no virtual
            // console of the machine gets allocated by this test.
            tk::Fd in(::open(c.device.c_str(), O_PATH | O_CLOEXEC));
            ASSERT_TRUE(in.valid()) << c.device;
            dgtest::LaunchOptions o;
            o.stdin_fd = in.get();
            dgtest::Launch r = dgtest::launch(o);
            if (c.authorised) {
                ASSERT_TRUE(r.server) << c.device << ": " << r.err;
                EXPECT_EQ(r.server->euid, 0u) << c.device;
                EXPECT_EQ(r.server->ruid, dgtest::kUser) << c.device;
            } else {
                dgtest::expect_refused(r, dgtest::kNotAuthorised, c.device);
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
