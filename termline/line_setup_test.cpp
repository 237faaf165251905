// Opening the line as the standard descriptors and its first raw settings.
#include "line_setup.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "termline_test_support.h"

namespace {

// A process of uid 1000 that opened the line during an earlier session and
// kept it. On a byte from `go` it writes a fake prompt to the line and then
// waits up to two seconds to read from it; it reports both results on
// `report` as "write=N read=N data=TEXT" (N: the byte count or -errno).
struct FormerUser {
    tk::Process process;
    tk::Fd go;
    tk::Fd report;
};

// Forks the child and returns its process with the test's ends of both pipes. If a pipe cannot be
// made the result is empty, so callers check `report` before they wait on it.
FormerUser keep_line_open(const std::string& path)
{
    // Close-on-exec keeps these ends out of programs executed later. A stray write end of `report`
    // would hide the end of the data from read_report.
    int go[2];
    int report[2];
    if (::pipe2(go, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(go[1]);
        ::close(report[0]);
        // The order matters: groups can only be dropped while the process is still root, so setuid
        // comes last. The new session leaves the child without a controlling terminal.
        if (::setsid() < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(1000) != 0 || ::setuid(1000) != 0)
            ::_exit(2);
        // Without O_NOCTTY this session leader could take the line as its own controlling
        // terminal, and termline has to claim it for its session.
        const int line = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        // The "R" tells the test that the descriptor is open, so termline starts only after there
        // is something to cut off.
        if (line < 0 || ::write(report[1], "R", 1) != 1)
            ::_exit(3);
        char byte;
        if (::read(go[0], &byte, 1) != 1)
            ::_exit(4);
        const std::string fake = "\r\nFAKE login: ";
        const ssize_t w = ::write(line, fake.data(), fake.size());
        const long written = w < 0 ? -errno : w;
        pollfd p{line, POLLIN, 0};
        char data[256] = {};
        long got = -ETIMEDOUT;
        // A hung-up terminal polls as ready at once and then reads as end of file, giving 0. A
        // line that is still connected but silent leaves -ETIMEDOUT in `got`.
        if (::poll(&p, 1, 2000) > 0) {
            const ssize_t r = ::read(line, data, sizeof data - 1);
            got = r < 0 ? -errno : r;
        }
        char text[512];
        // `data` holds at most 255 characters, because the read leaves its last byte zero, so the
        // whole report fits in `text` and `n` is its true length.
        const int n = std::snprintf(text, sizeof text, "write=%ld read=%ld data=%s", written, got, data);
        (void)!::write(report[1], text, static_cast<size_t>(n));
        ::_exit(0);
    }
    ::close(go[0]);
    ::close(report[1]);
    return {tk::Process(pid), tk::Fd(go[1]), tk::Fd(report[0])};
}

// Everything `fd` delivers until its end or `timeout_ms`.
std::string read_report(int fd, int timeout_ms)
{
    std::string text;
    // One deadline covers the whole report: each poll gets only the time that is left, so data
    // arriving in pieces cannot stretch the wait.
    const long deadline = tlt::monotonic_ms() + timeout_ms;
    for (;;) {
        const long left = deadline - tlt::monotonic_ms();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            return text;
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // Zero means the child has exited and closed the last write end, which is the normal end
        // of a report.
        if (n <= 0)
            return text;
        text.append(buf, static_cast<size_t>(n));
    }
}

// Starts from a foreign owner, an open mode and another working directory, so that each value
// checked in the recording must have been set by termline and cannot be left over.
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
        // Opening the line without O_NOCTTY is what gives the session its terminal. The hang-up
        // takes it away again, so this also checks the second open in revoke_line.
        EXPECT_NE(r->raw.find("tty_pgrp=" + std::to_string(r->pid) + "\n"), std::string::npos)
            << "the line is the session's terminal with this process in the foreground\n" << r->raw;
    });
}

TEST(OpenLine, FormerUserOfTheLineIsCutOff)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        // The line as the former user's session left it.
        ASSERT_EQ(::chown(pty.slave_path().c_str(), 1000, 5), 0);
        // The owner may read and write, so the child can open the line as uid 1000 before termline
        // changes owner and mode. Those changes alone would not affect a descriptor already open.
        ASSERT_EQ(::chmod(pty.slave_path().c_str(), 0620), 0);
        FormerUser former = keep_line_open(pty.slave_path());
        ASSERT_TRUE(former.report.valid());
        char ready = 0;
        ASSERT_EQ(::read(former.report.get(), &ready, 1), 1);
        ASSERT_EQ(ready, 'R');

        tlt::Start s;
        s.args = tlt::line_args(pty, {"-i"});
        auto p = tlt::start(s);
        // The prompt comes after open_line has finished, so the child is released only once the
        // hang-up is over. An earlier "go" would test the line before it was revoked.
        ASSERT_TRUE(pty.expect(tlt::bare_prompt)) << pty.transcript();
        ASSERT_EQ(::write(former.go.get(), "G", 1), 1);
        ::usleep(200 * 1000);
        // The pause lets the child write its prompt and start reading first. If its descriptor
        // still worked, it would then compete with termline for this name.
        ASSERT_TRUE(pty.send("alice\r"));

        const std::string report = read_report(former.report.get(), 5000);
        // A position of 0 makes this a prefix check: the write must have failed with a negative
        // errno, as in "write=-5" for EIO.
        EXPECT_TRUE(report.rfind("write=-", 0) == 0) << "the former user cannot write to the line: " << report;
        // Both end of file and an error count as reading nothing, the timeout included. The check
        // on the empty data below rules out any text.
        EXPECT_TRUE(report.find(" read=0 ") != std::string::npos || report.find(" read=-") != std::string::npos)
            << "the former user reads nothing: " << report;
        EXPECT_TRUE(report.ends_with(" data=")) << report;

        auto r = tk::wait_recording(p.pid());
        ASSERT_TRUE(r) << pty.transcript();
        EXPECT_EQ(r->argv.back(), "alice");
        EXPECT_EQ(r->tty, pty.slave_path());
        EXPECT_EQ(r->sid, r->pid);
        EXPECT_NE(r->raw.find("tty_pgrp=" + std::to_string(r->pid) + "\n"), std::string::npos)
            << "the line is still the session's terminal\n" << r->raw;
        EXPECT_EQ(pty.transcript().find("FAKE"), std::string::npos) << pty.transcript();
    });
}

// The counterpart of the test by name: with "-" open_line skips the chdir, the change of owner and
// mode, and the hang-up, so all of these must come through unchanged.
TEST(OpenLine, DashUsesTheOpenStandardInputAsItIs)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        ASSERT_EQ(::chown(pty.slave_path().c_str(), 1234, 1234), 0);
        ASSERT_EQ(::chmod(pty.slave_path().c_str(), 0620), 0);
        // The started program inherits this directory, so finding /tmp in the recording shows that
        // nothing moved it to /dev.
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

// The cases follow the order of the checks in open_line. A read-only terminal fails on its access
// mode, while /dev/null passes that and fails only at tcgetattr; /dev/tty passes the character
// device check and fails at the open.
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
            // The log is shared by all cases, so it is emptied to keep an earlier message from
            // satisfying a later check.
            sb.syslog().clear();
            tk::Pty pty;
            TLT_OPEN_PTY(pty);
            tk::Fd in;
            if (c.stdin_path) {
                // The slave's path is known only once the pty is open, so the table holds the
                // marker "PTY" and the real path is put in here.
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

// Checks the first settings from both sides: the logged request shows what termline asked for, and
// the pty shows what took effect.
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
            // With two speeds in the list the first must be used, hence B2400 and not B9600 below.
            s.args = tlt::line_args(pty, options, "2400,9600");
            auto p = tlt::start(s);
            ASSERT_TRUE(pty.expect(tlt::bare_prompt));
            auto reqs = tlt::requests();
            // No name has been sent yet, so the final settings have not been requested and
            // init_line_modes accounts for the only entry.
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

            // Read through the master, which on Linux reports the settings of the slave side.
            termios now{};
            ASSERT_EQ(::tcgetattr(pty.master(), &now), 0);
            EXPECT_EQ(cfgetispeed(&now), B2400);
            EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
        }
    });
}

}  // namespace
