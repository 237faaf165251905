// The canonical settings the login program inherits.
#include "final_modes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "termline_test_support.h"

namespace {

TEST(SetFinalModes, SettingsTheLoginProgramInherits)
{
    TK_REQUIRE_ROOT();
    struct Case {
        std::vector<std::string> options;
        tcflag_t extra_cflag;  // a pty keeps these two
    } cases[] = {
        {{}, 0},
        {{"-h"}, CRTSCTS},
        {{"-L"}, CLOCAL},
        {{"-n"}, 0},  // no name read: the starting keys, CR handling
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
            s.args = tlt::line_args(pty, options);
            auto p = tlt::start(s);
            bool named = c.options != std::vector<std::string>{"-n"};
            if (named) {
                ASSERT_TRUE(pty.expect(tlt::bare_prompt));
                ASSERT_TRUE(pty.send("root\r"));
            }
            auto r = tk::wait_recording(p.pid());
            ASSERT_TRUE(r);
            const termios& t = r->tio;
            EXPECT_EQ(t.c_iflag, static_cast<tcflag_t>(IXON | IXOFF | ICRNL));
            EXPECT_EQ(t.c_oflag, static_cast<tcflag_t>(OPOST | ONLCR));
            EXPECT_EQ(t.c_lflag, static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOKE));
            EXPECT_EQ(t.c_cflag, CS8 | HUPCL | CREAD | B9600 | c.extra_cflag);
            EXPECT_EQ(t.c_cc[VINTR], 3);
            EXPECT_EQ(t.c_cc[VQUIT], 28);
            EXPECT_EQ(t.c_cc[VEOF], 4);
            EXPECT_EQ(t.c_cc[VSWTC], 0);
            EXPECT_EQ(t.c_cc[VEOL], 0);
            EXPECT_EQ(t.c_cc[VERASE], 127);
            EXPECT_EQ(t.c_cc[VKILL], 21);
            EXPECT_EQ(t.c_cc[VMIN], 1);
            EXPECT_EQ(t.c_cc[VTIME], 0);

            auto reqs = tlt::requests();
            ASSERT_FALSE(reqs.empty());
            EXPECT_EQ(reqs.back().action, TCSANOW);
            EXPECT_EQ(reqs.back().t.c_cflag, t.c_cflag) << "8 bits, no parity asked for";

            // The newline after the name already goes through the new settings.
            pty.read_for(100);
            EXPECT_EQ(pty.transcript(), named ? tlt::bare_prompt + "root\r\n" : "\r\n");
        }
    });
}

// With -w nothing is shown until the line sends CR or LF; what came before
// is no part of the name.
TEST(MainSequence, WaitForNewlineBeforeThePrompt)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        for (const char* newline : {"\r", "\n", "\x8d"}) {
            SCOPED_TRACE(::testing::PrintToString(std::string(newline)));
            tk::Pty pty;
            TLT_OPEN_PTY(pty);
            tlt::Start s;
            s.args = tlt::line_args(pty, {"-w", "-i", "-I", "ready"});
            auto p = tlt::start(s);
            ASSERT_TRUE(pty.expect("ready"));
            ASSERT_TRUE(pty.send("junk"));
            EXPECT_EQ(pty.read_for(300), "") << "no echo, no prompt yet";
            ASSERT_TRUE(pty.send(newline));
            ASSERT_TRUE(pty.expect(tlt::bare_prompt, 3000));
            ASSERT_TRUE(pty.send("guest\r"));
            auto r = tk::wait_recording(p.pid());
            ASSERT_TRUE(r);
            EXPECT_EQ(r->argv.back(), "guest");
        }
    });
}

// A line hung up before the final settings (seen here on a "-" line, which
// gets no hang-up signal) cannot take them.
TEST(SetFinalModes, FailureIsLogged)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        auto [in, p] = tlt::start_on_stdin(pty, {"-n", "-w", "-I", "ready"});
        in.reset();
        ASSERT_TRUE(pty.expect("ready"));
        pty.close_master();
        tlt::expect_exit(p, 1);
        tlt::expect_error_logged(sb, "-: tcsetattr: TCSANOW: Input/output error", p.pid());
        EXPECT_TRUE(tk::recordings().empty());
    });
}

}  // namespace
