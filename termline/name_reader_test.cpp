// Reading the name on the raw line: echo, editing keys, line ends, ^D and
// the end of input, speed cycling, parity and case detection, the size limit.
#include "name_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "termline_test_support.h"

namespace {

const std::string rubout = "\b \b";
// The same three bytes with the eighth bit set, as the reader sends them once even parity was
// seen: 0x08 becomes 0x88 and 0x20 becomes 0xA0.
const std::string rubout8 = "\x88\xA0\x88";

// Starts termline without a banner file and waits for the prompt.
tk::Process start_at_prompt(tk::Pty& pty, std::vector<std::string> options = {},
                            const std::string& speeds = "9600")
{
    options.push_back("-i");
    return tlt::start_at_prompt(pty, options, speeds);
}

TEST(IsUpperOnly, NeedsAnUpperCaseLetterAndNoLowerCase)
{
    struct Case {
        const char* name;
        // Digits and dots count for neither case: "ROOT1." is still upper case only, while "123"
        // and the empty name fail for want of an upper-case letter.
        bool upper_only;
    } cases[] = {
        {"ROOT", true}, {"ROOT1.", true}, {"Root", false}, {"root", false}, {"123", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(termline::is_upper_only(c.name), c.upper_only) << c.name;
}

TEST(ParityOf, CountsOneBits)
{
    EXPECT_EQ(termline::parity_of(0xE1), termline::EVEN_PARITY_SEEN);  // a with even parity
    EXPECT_EQ(termline::parity_of(0xE3), termline::ODD_PARITY_SEEN);   // c: five 1 bits
    // The eighth bit is part of the count: 0xFF has eight 1 bits and 0x80 just one.
    EXPECT_EQ(termline::parity_of(0xFF), termline::EVEN_PARITY_SEEN);
    EXPECT_EQ(termline::parity_of(0x80), termline::ODD_PARITY_SEEN);
}

// Types each line at a fresh prompt and checks three results: the arguments and the terminal
// settings that the recorder, run in place of the login program, was given, and the exact bytes
// shown on the line.
TEST(ReadLoginName, EchoEditingKeysAndLineEnd)
{
    TK_REQUIRE_ROOT();
    // A case without an erase or kill key expects the defaults of typed_chars, 127 and 21. Some
    // literals are split in two because a hex escape would otherwise take in a following letter
    // such as "c" or "b".
    struct Case {
        std::string typed;
        std::string name;
        std::string echo;  // what the line shows after the prompt, before the last newline
        int erase, kill;
        bool cr;
    } cases[] = {
        {"root\r", "root", "root", 127, 21, true},
        {"root\n", "root", "root", 127, 21, false},
        {"ab#c\r", "ac", "ab" + rubout + "c", '#', 21, true},
        {"abc@de\r", "de", "abc" + rubout + rubout + rubout + "de", 127, '@', true},
        {"gu\x7f\x7fx\r", "x", "gu" + rubout + rubout + "x", 127, 21, true},
        {"ab\x15" "cd\r", "cd", "ab" + rubout + rubout + "cd", 127, 21, true},
        {"\bguest\r", "guest", "guest", '\b', 21, true},   // nothing to erase, key still learnt
        {"#@x\n", "x", "x", '#', '@', false},
        {"a\x01\x1b\x7f" "b\r", "b", "a" + rubout + "b", 127, 21, true},  // control bytes: no echo
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.typed));
            tk::Pty pty;
            TLT_OPEN_PTY(pty);
            auto p = start_at_prompt(pty);
            // Sent only once the prompt is there, since the reader flushes waiting input before it
            // shows the prompt.
            ASSERT_TRUE(pty.send(c.typed));
            auto r = tk::wait_recording(p.pid());
            ASSERT_TRUE(r);
            EXPECT_EQ(r->argv, (std::vector<std::string>{tk::recorder_program(), "--", c.name}));
            EXPECT_EQ(r->tio.c_cc[VERASE], c.erase);
            EXPECT_EQ(r->tio.c_cc[VKILL], c.kill);
            // Both mappings follow the key that ended the name: on after CR, off after LF.
            EXPECT_EQ((r->tio.c_iflag & ICRNL) != 0, c.cr);
            EXPECT_EQ((r->tio.c_oflag & ONLCR) != 0, c.cr);
            pty.read_for(100);
            // The reader does not echo the line end. The last newline is the "\n" that main writes
            // after the final modes are set, so ONLCR turns it into "\r\n" after a CR and leaves
            // it alone after an LF.
            EXPECT_EQ(pty.transcript(), tlt::bare_prompt + c.echo + (c.cr ? "\r\n" : "\n"));
        }
    });
}

TEST(ReadLoginName, EmptyLineShowsBannerAndPromptAgain)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(tk::write_file("/etc/issue", "hello\n"));
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        tlt::Start s;
        s.args = tlt::line_args(pty);
        auto p = tlt::start(s);
        const std::string banner = "\r\nhello\r\ntesthost login: ";
        ASSERT_TRUE(pty.expect(banner));
        ASSERT_TRUE(pty.send("\r"));
        // CR and LF alone must each count as an empty line, so both are tried before a name is
        // typed.
        ASSERT_TRUE(pty.expect(banner));
        ASSERT_TRUE(pty.send("\n"));
        ASSERT_TRUE(pty.expect(banner));
        ASSERT_TRUE(pty.send("x\r"));
        auto r = tk::wait_recording(p.pid());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->argv.back(), "x");
        pty.read_for(100);
        // The whole transcript gives the count: three banners, one for the start and one for each
        // empty line, and no echo of the empty lines themselves.
        EXPECT_EQ(pty.transcript(), banner + banner + banner + "x\r\n");
    });
}

TEST(ReadLoginName, CtrlDEndsWithoutLogin)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        // ^D is tried on an empty name and in the middle of one, as it must end the session in
        // both places.
        for (const std::string typed : {"\x04", "ro\x04"}) {
            SCOPED_TRACE(::testing::PrintToString(typed));
            tk::Pty pty;
            TLT_OPEN_PTY(pty);
            auto p = start_at_prompt(pty);
            // The keys after ^D would complete a name ("ot" or "root") if the reader went on, and
            // the recorder would then have run.
            ASSERT_TRUE(pty.send(typed + "ot\r"));
            tlt::expect_exit(p, 0);
        }
        // Checked after both runs: ^D neither starts the login program nor logs an error.
        EXPECT_TRUE(tk::recordings().empty());
        EXPECT_TRUE(sb.syslog().messages().empty());
    });
}

// A line given as "-" is no controlling terminal, so a hang-up reaches the
// reader as the end of its input rather than as a signal.
TEST(ReadLoginName, HangUpEndsQuietly)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        auto [in, p] = tlt::start_on_stdin(pty, {"-i"});
        in.reset();
        ASSERT_TRUE(pty.expect(tlt::bare_prompt));
        ASSERT_TRUE(pty.send("ro"));
        // Waiting for the echo makes sure that the reader has taken both keys, so the hang-up
        // comes in the middle of a name.
        ASSERT_TRUE(pty.expect("ro"));
        pty.close_master();
        // read_byte ends with status 0 both when the read brings nothing and when it fails with
        // EIO, so either form of the hang-up passes.
        tlt::expect_exit(p, 0);
        EXPECT_TRUE(tk::recordings().empty());
        EXPECT_TRUE(sb.syslog().messages().empty());
    });
}

// A read that fails for another reason is an error: here the shared open
// file of a "-" line is made non-blocking behind termline's back during
// its one-second pause before the prompt.
TEST(ReadLoginName, FailedReadIsLogged)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        auto [in, p] = tlt::start_on_stdin(pty, {"-i", "-I", "ready"}, false);
        // main writes the -I string before it calls read_login_name, so this text marks the start
        // of the pause.
        ASSERT_TRUE(pty.expect("ready"));
        // O_NONBLOCK belongs to the open file and not to the descriptor, so setting it here also
        // changes termline's descriptor 0. With no key waiting, its read then fails with EAGAIN,
        // which is not among the errors that end the program quietly.
        ASSERT_EQ(::fcntl(in.get(), F_SETFL, O_RDWR | O_NONBLOCK), 0);
        ASSERT_TRUE(sb.syslog().wait_for("-: read: Resource temporarily unavailable", 5000));
        p.signal(SIGKILL);  // spare the ten-second pause
        pty.read_for(100);
        EXPECT_EQ(pty.transcript(), "ready" + tlt::bare_prompt) << "nothing on the line";
    });
}

TEST(ReadLoginName, ZeroByteCyclesThroughTheSpeeds)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        auto p = start_at_prompt(pty, {}, "9600,2400,1200");
        // On Linux a settings request on the master side of a pty returns those of the terminal
        // side, so this sees the speed termline has set.
        auto speed = [&] {
            termios t{};
            EXPECT_EQ(::tcgetattr(pty.master(), &t), 0);
            return cfgetispeed(&t);
        };
        EXPECT_EQ(speed(), B9600);
        // Three speeds and four steps: position 2 is followed by (2 + 1) % 3 = 0, which brings
        // 9600 back, and the fourth step shows that the circle goes on.
        for (speed_t next : {B2400, B1200, B9600, B2400}) {
            // Keys of an abandoned attempt do not count.
            ASSERT_TRUE(pty.send(std::string("x#\0", 3)));
            // cycle_speed runs before the next attempt shows its prompt, so the new speed is in
            // force once the prompt has arrived.
            ASSERT_TRUE(pty.expect(tlt::bare_prompt));
            EXPECT_EQ(speed(), next);
        }
        ASSERT_TRUE(pty.send("guest\r"));
        auto r = tk::wait_recording(p.pid());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->argv.back(), "guest");
        EXPECT_EQ(r->ispeed, B2400);
        // '#' was typed in each abandoned attempt, yet the erase key is DEL again, because
        // read_login_name resets typed_chars at its start.
        EXPECT_EQ(r->tio.c_cc[VERASE], 127);
    });
}

TEST(ReadLoginName, ZeroByteIgnoredWithOneSpeed)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        auto p = start_at_prompt(pty);
        // The length is given because a string built from the bare literal would stop at the zero
        // byte. With one speed listed that byte counts as an unprintable key: neither stored nor
        // echoed.
        ASSERT_TRUE(pty.send(std::string("ro\0ot\r", 6)));
        auto r = tk::wait_recording(p.pid());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->argv.back(), "root");
        pty.read_for(100);
        EXPECT_EQ(pty.transcript(), tlt::bare_prompt + "root\r\n");
    });
}

// A pty keeps only 8 bits without parity, so the parity termline asks for
// is read from its tcsetattr request.
TEST(ReadLoginName, ParityDetection)
{
    TK_REQUIRE_ROOT();
    // With even parity 'a' (three 1 bits) travels as 0xE1 and 'c' (four) stays 0x63; with odd
    // parity 'a' stays 0x61 and 'c' becomes 0xE3. The "both" case sends 0xE1 and 0xE3, so
    // parity_seen is 3 and the line gets seven bits without parity. With -8 those two bytes are
    // 128 or more and are dropped without an echo.
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string typed;
        std::string name;
        std::string echo;
        tcflag_t cflag;  // within CSIZE | PARENB | PARODD
        bool checked;    // INPCK and ISTRIP
    } cases[] = {
        {"even", {}, "\xE1\xE2\x63\x8D", "abc", "\xE1\xE2\x63", CS7 | PARENB, true},
        {"odd", {}, "\x61\x62\xE3\x0D", "abc", "\x61\x62\xE3", CS7 | PARENB | PARODD, true},
        {"both", {}, "\xE1\xE3\x0D", "ac", "\xE1\xE3", CS7, false},
        {"none", {}, "abc\r", "abc", "abc", CS8, false},
        {"even, erased", {}, "\xE1\xE2\x78\xFF\x8D", "ab", "\xE1\xE2\x78" + rubout8, CS7 | PARENB, true},
        {"8 bits", {"-8"}, "a\xE1\xE3" "b\r", "ab", "ab", CS8, false},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            tk::Pty pty;
            TLT_OPEN_PTY(pty);
            // Empties the list for each case, so that the last request found below belongs to this
            // run.
            tlt::clear_requests();
            auto p = start_at_prompt(pty, c.options);
            ASSERT_TRUE(pty.send(c.typed));
            auto r = tk::wait_recording(p.pid());
            ASSERT_TRUE(r);
            EXPECT_EQ(r->argv.back(), c.name);
            pty.read_for(100);
            // The echo repeats the bytes as typed, eighth bit included, while the name holds them
            // stripped.
            EXPECT_EQ(pty.transcript(), tlt::bare_prompt + c.echo + "\r\n");
            auto reqs = tlt::requests();
            ASSERT_FALSE(reqs.empty());
            // The final modes are set just before the login program starts, so they are in the
            // last request.
            const auto& t = reqs.back().t;
            EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD), c.cflag);
            EXPECT_EQ((t.c_iflag & (INPCK | ISTRIP)) == (INPCK | ISTRIP), c.checked);
            // Unlike the parity bits of c_cflag, these input flags are kept by the pty, so the
            // recorder must find them as well.
            EXPECT_EQ((r->tio.c_iflag & (INPCK | ISTRIP)) == (INPCK | ISTRIP), c.checked);
            EXPECT_TRUE(r->tio.c_iflag & ICRNL);
        }
    });
}

TEST(ReadLoginName, UpperCaseOnlyTerminal)
{
    TK_REQUIRE_ROOT();
    // One lower-case letter ("Root") or no letter at all ("123") leaves name and modes alone, and
    // so does an upper-case name without -U.
    struct Case {
        bool detect;
        std::string typed;
        std::string name;
        bool mapped;
    } cases[] = {
        {true, "ROOT\r", "root", true},
        {true, "ROOT1.\r", "root1.", true},
        {true, "Root\r", "Root", false},
        {true, "123\r", "123", false},
        {false, "ROOT\r", "ROOT", false},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed + (c.detect ? " with -U" : ""));
            tk::Pty pty;
            TLT_OPEN_PTY(pty);
            auto p = start_at_prompt(pty, c.detect ? std::vector<std::string>{"-U"} : std::vector<std::string>{});
            ASSERT_TRUE(pty.send(c.typed));
            auto r = tk::wait_recording(p.pid());
            ASSERT_TRUE(r);
            EXPECT_EQ(r->argv.back(), c.name);
            // The three flags go together: the name is turned to lower case exactly when the line
            // is set to map case for the session.
            EXPECT_EQ((r->tio.c_iflag & IUCLC) != 0, c.mapped);
            EXPECT_EQ((r->tio.c_lflag & XCASE) != 0, c.mapped);
            EXPECT_EQ((r->tio.c_oflag & OLCUC) != 0, c.mapped);
        }
    });
}

TEST(ReadLoginName, NameLongerThanTheBufferIsAnOverrun)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        auto p = start_at_prompt(pty);
        const std::string chunk(256, 'a');
        std::size_t sent = 0;
        // Fills the buffer to its last free place: 31 chunks of 256 make 7936 characters, and the
        // rest adds 255 to reach 8191.
        while (sent + chunk.size() <= termline::name_buffer_size - 1) {
            ASSERT_TRUE(pty.send(chunk));
            // Waiting for the echo of each chunk keeps the sender from running ahead of the
            // reader, which takes one byte at a time.
            ASSERT_TRUE(pty.expect(chunk));
            sent += chunk.size();
        }
        std::string rest(termline::name_buffer_size - 1 - sent, 'a');
        // The "b" is printable key number 8192 and the first without a place; being a different
        // letter, it would stand out in the transcript if it were echoed.
        ASSERT_TRUE(pty.send(rest + "b"));
        tlt::expect_exit(p, 1);
        tlt::expect_error_logged(sb, pty.line_name() + ": input overrun", p.pid());
        pty.read_for(100);
        EXPECT_EQ(pty.transcript(), tlt::bare_prompt + std::string(termline::name_buffer_size - 1, 'a'))
            << "8191 characters are echoed, the next one is not, and nothing more is shown";
        EXPECT_TRUE(tk::recordings().empty());
    });
}

}  // namespace
