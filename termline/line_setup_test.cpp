// Opening the line as the standard descriptors and its first raw settings.
#include "line_setup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "termline_test_support.h"

namespace {

TEST(OpenLine, ByNameTakesTheLineOverForRoot)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        ASSERT_EQ(::chown(pty.slave_path().c_str(), 1234, 1234), 0);
        ASSERT_EQ(::chmod(pty.slave_path().c_str(), 0666), 0);
        tlt::Start s;
        s.args = tlt::line_args(pty, {"-i"});
        s.cwd = "/tmp";
        auto p = tlt::start(s);
        ASSERT_TRUE(pty.expect(tlt::bare_prompt));
        ASSERT_TRUE(pty.send("guest\r"));
        auto r = tk::wait_recording(p.pid());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->tty, pty.slave_path());
        EXPECT_EQ(r->tty_uid, 0u);
        EXPECT_EQ(r->tty_gid, 0u);
        EXPECT_EQ(r->tty_mode, 0600u);
        EXPECT_EQ(r->cwd, "/dev");
        EXPECT_EQ(r->sid, r->pid) << "termline starts its own session";
        EXPECT_NE(r->raw.find("tty_pgrp=" + std::to_string(r->pid) + "\n"), std::string::npos)
            << "the line is the session's terminal with this process in the foreground\n" << r->raw;
    });
}

TEST(OpenLine, DashUsesTheOpenStandardInputAsItIs)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        ASSERT_EQ(::chown(pty.slave_path().c_str(), 1234, 1234), 0);
        ASSERT_EQ(::chmod(pty.slave_path().c_str(), 0620), 0);
        ASSERT_EQ(::chdir("/tmp"), 0);
        auto [in, p] = tlt::start_on_stdin(pty, {"-i"});
        in.reset();
        ASSERT_TRUE(pty.expect(tlt::bare_prompt));
        ASSERT_TRUE(pty.send("guest\r"));
        auto r = tk::wait_recording(p.pid());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->tty, pty.slave_path());
        EXPECT_EQ(r->tty_uid, 1234u);
        EXPECT_EQ(r->tty_gid, 1234u);
        EXPECT_EQ(r->tty_mode, 0620u);
        EXPECT_EQ(r->cwd, "/tmp");
        EXPECT_EQ(r->argv.back(), "guest");
    });
}

TEST(OpenLine, Failures)
{
    TK_REQUIRE_ROOT();
    struct Case {
        std::string line;
        const char* stdin_path;  // opened with stdin_flags for "-"
        int stdin_flags;
        std::string message;
    } cases[] = {
        {"-", "PTY", O_RDONLY, "-: not open for read/write"},
        {"-", "/dev/null", O_RDWR, "-: tcgetattr: Inappropriate ioctl for device"},
        {"regular", nullptr, 0, "/dev/regular: not a character device"},
        {"adir", nullptr, 0, "/dev/adir: not a character device"},
        {"nosuch", nullptr, 0, "/dev/nosuch: No such file or directory"},
        // A process without a terminal cannot open /dev/tty.
        {"tty", nullptr, 0, "/dev/tty: cannot open as standard input: No such device or address"},
    };
    tk::in_sandbox([&](tk::Sandbox& sb) {
        ASSERT_TRUE(tk::write_file("/dev/regular", "not a line\n"));
        ASSERT_EQ(::mkdir("/dev/adir", 0755), 0);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.message);
            sb.syslog().clear();
            tk::Pty pty;
            TLT_OPEN_PTY(pty);
            tk::Fd in;
            if (c.stdin_path) {
                std::string path = std::string(c.stdin_path) == "PTY" ? pty.slave_path() : c.stdin_path;
                in.reset(::open(path.c_str(), c.stdin_flags | O_NOCTTY | O_CLOEXEC));
                ASSERT_TRUE(in.valid());
            }
            tlt::Start s;
            s.args = {"-l", tk::recorder_program(), "9600", c.line};
            s.stdin_fd = in.get();
            auto p = tlt::start(s);
            tlt::expect_exit(p, 1);
            tlt::expect_error_logged(sb, c.message, p.pid());
            EXPECT_EQ(pty.read_for(50), "");
            EXPECT_TRUE(tk::recordings().empty());
        }
    });
}

TEST(InitLineModes, RawAtTheFirstSpeed)
{
    TK_REQUIRE_ROOT();
    struct Case {
        std::vector<std::string> options;
        tcflag_t extra_cflag;
    } cases[] = {
        {{}, 0},
        {{"-L"}, CLOCAL},
        {{"-h"}, CRTSCTS},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.options));
            tk::Pty pty;
            TLT_OPEN_PTY(pty);
            tlt::clear_requests();
            auto options = c.options;
            options.push_back("-i");
            tlt::Start s;
            s.args = tlt::line_args(pty, options, "2400,9600");
            auto p = tlt::start(s);
            ASSERT_TRUE(pty.expect(tlt::bare_prompt));
            auto reqs = tlt::requests();
            ASSERT_EQ(reqs.size(), 1u);
            const auto& t = reqs[0].t;
            EXPECT_EQ(reqs[0].action, TCSANOW);
            EXPECT_EQ(t.c_cflag, CS8 | HUPCL | CREAD | B2400 | c.extra_cflag);
            EXPECT_EQ(t.c_iflag, 0u);
            EXPECT_EQ(t.c_oflag, 0u);
            EXPECT_EQ(t.c_lflag, 0u);
            EXPECT_EQ(t.c_cc[VMIN], 1);
            EXPECT_EQ(t.c_cc[VTIME], 0);
            EXPECT_EQ(t.c_cc[VINTR], 3) << "other control characters stay as they were";

            termios now{};
            ASSERT_EQ(::tcgetattr(pty.master(), &now), 0);
            EXPECT_EQ(cfgetispeed(&now), B2400);
            EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
        }
    });
}

}  // namespace
