// The login program and its terminal, end to end: start-up modes with the
// configured keys, the terminal handed to the user, the remote-login
// handshake and the terminal type file.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <syslog.h>
#include <termios.h>
#include <unistd.h>

#include <optional>

#include "records_site_test_support.h"
#include "testkit.h"

namespace {

using login_test::answer;
using login_test::password;
using namespace std::string_literals;

// Sets the modes of the pty's terminal before the program starts.
void set_line(const tk::Pty& pty, const std::function<void(termios&)>& change)
{
    // O_NOCTTY keeps the test process from taking the pty as its controlling terminal.
    tk::Fd tty(::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_TRUE(tty.valid());
    termios t{};
    // The modes are read first so that `change` needs to touch just the flags and keys it cares
    // about.
    ASSERT_EQ(::tcgetattr(tty.get(), &t), 0);
    change(t);
    ASSERT_EQ(::tcsetattr(tty.get(), TCSANOW, &t), 0);
}

TEST(LoginTerminal, StartupModesAndKeys)
{
    TK_REQUIRE_ROOT();
    struct Case {
        // When the shell does not start, the wanted keys go unused and the output is compared
        // instead; otherwise it is the other way round.
        std::string defs;
        bool shell_starts;
        cc_t want_erase, want_kill;
        std::string want_output;
    };
    // The first row expects 8 and 24, the keys set_line() stores below, which shows that an
    // unconfigured key survives. Octal settings are read as such: 0177 is 127 and 025 is 21. The
    // last two rows lie outside 0 to 255.
    const Case cases[] = {
        {"", true, 8, 24, ""},
        {"ERASECHAR 0177\nKILLCHAR 025\n", true, 0177, 025, ""},
        {"ERASECHAR 300\n", false, 0, 0, "configuration error - cannot parse ERASECHAR value: '300'"},
        {"KILLCHAR -1\n", false, 0, 0, "configuration error - cannot parse KILLCHAR value: '-1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defs);
        tk::in_sandbox([&](tk::Sandbox&) {
            ASSERT_TRUE(login_test::write_login_site(c.defs, tk::pam_stack_unix()));
            ASSERT_TRUE(login_test::add_alice());
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            // Starts from the opposite of what the program should set up: flags it must switch on
            // are off, and TOSTOP, which it must clear, is on. Without this the checks at the end
            // could pass on the terminal's defaults.
            set_line(pty, [](termios& t) {
                t.c_lflag &= ~(ECHOCTL | ECHOKE | ISIG);
                t.c_lflag |= TOSTOP;
                t.c_cc[VERASE] = 8;
                t.c_cc[VKILL] = 24;
            });
            auto p = login_test::start_on_line(pty, {"--", "alice"});
            if (!c.shell_starts) {
                auto st = p.wait();
                EXPECT_TRUE(st.exited && st.code == 1) << tk::describe(st);
                EXPECT_EQ(pty.read_for(200), c.want_output);
                // Leaves just the sandbox body; the loop goes on with the next case.
                return;
            }
            // The name was given on the command line, so none is passed here, just the password.
            ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
            auto r = login_test::take_recording();
            ASSERT_TRUE(r) << pty.transcript();
            EXPECT_EQ(r->tio.c_cc[VERASE], c.want_erase);
            EXPECT_EQ(r->tio.c_cc[VKILL], c.want_kill);
            const tcflag_t set = ISIG | ICANON | ECHO | ECHOE | ECHOCTL | ECHOKE;
            // Masking with `set` compares the six flags that matter and ignores whatever else the
            // terminal has switched on.
            EXPECT_EQ(r->tio.c_lflag & set, set);
            EXPECT_EQ(r->tio.c_lflag & TOSTOP, 0u);
            EXPECT_TRUE(p.wait().exited);
        });
    }
}

TEST(LoginTerminal, TerminalGoesToTheUser)
{
    TK_REQUIRE_ROOT();
    struct Case {
        std::string defs;
        gid_t want_gid;
        mode_t want_mode;
    };
    // 1000 is alice's own group, expected both when TTYGROUP is unset and when it names no group.
    // 7707 is reached once by name and once by number. TTYPERM is octal, and 0600 applies without
    // it.
    const Case cases[] = {
        {"", 1000, 0600},
        {"TTYGROUP ttyusers\n", 7707, 0600},
        {"TTYGROUP 7707\nTTYPERM 0620\n", 7707, 0620},
        {"TTYGROUP nosuch\nTTYPERM 0640\n", 1000, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defs);
        tk::in_sandbox([&](tk::Sandbox&) {
            ASSERT_TRUE(login_test::write_login_site(c.defs, tk::pam_stack_unix()));
            ASSERT_TRUE(login_test::add_alice());
            // The group exists in all cases, so "nosuch" fails because of its name and not for
            // want of a group to find.
            ASSERT_TRUE(tk::add_group("ttyusers", 7707));
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            auto p = login_test::start_on_line(pty, {"--", "alice"});
            ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
            auto r = login_test::take_recording();
            ASSERT_TRUE(r) << pty.transcript();
            EXPECT_EQ(r->tty_uid, 1000u);
            EXPECT_EQ(r->tty_gid, c.want_gid);
            // st_mode also carries the file type, which the mask removes.
            EXPECT_EQ(r->tty_mode & 07777, c.want_mode);
            EXPECT_TRUE(p.wait().exited);
        });
    }
}

TEST(LoginTerminal, ReadOnlyTerminalNodeDoesNotStopTheLogin)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        const std::string node = pty.slave_path();
        // Binding the node onto itself makes it a mount of its own, so it can become read-only
        // without affecting the other terminals. It takes two calls because the first bind ignores
        // MS_RDONLY; the remount applies it.
        ASSERT_EQ(::mount(node.c_str(), node.c_str(), nullptr, MS_BIND, nullptr), 0);
        ASSERT_EQ(::mount(nullptr, node.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
        auto p = login_test::start_on_line(pty, {"--", "alice"});
        ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
        EXPECT_TRUE(pty.expect("Unable to change owner or mode of tty stdin: Read-only file system"))
            << pty.transcript();
        auto r = login_test::take_recording();
        ASSERT_TRUE(r) << "the shell starts: " << pty.transcript();
        // The change of owner was refused, so the node still belongs to root although the shell
        // runs.
        EXPECT_EQ(r->tty_uid, 0u);
        auto line = login_test::log_line(
            sb, "unable to change owner or mode of tty stdin for user `alice': Read-only file system");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->severity, LOG_WARNING);
        EXPECT_TRUE(p.wait().exited);
    });
}

// The remote-login service writes remote user, local user and terminal
// type/speed, each ending in a zero byte, before anything else.
struct HandshakeCase {
    const char* what;
    // Holds zero bytes, so the literals need the `s` suffix: converted from a plain char pointer,
    // the string would end at the first zero. A digit from 0 to 7 right after "\0" would be read
    // as part of the octal escape.
    std::string bytes;
    bool trusted;              // the local user's .rhosts vouches for gate.example/ruser
    std::string user;          // who logs in
    std::string want_term;
    speed_t want_speed;
};

// Creates the account that logs in, with the recorder as its shell, and lets the host name resolve
// from files alone, so the trust test does not depend on a network.
void add_remote_site(const std::string& user, uid_t uid, bool trusted)
{
    ASSERT_TRUE(tk::write_file("/etc/nsswitch.conf", "passwd: files\ngroup: files\nshadow: files\nhosts: files\n"));
    ASSERT_TRUE(tk::write_file("/etc/hosts", "127.0.0.1 localhost\n192.0.2.10 gate.example\n"));
    ASSERT_TRUE(tk::add_account({user, password, uid, uid, "", "/home/" + user, tk::recorder_program()}));
    if (trusted) {
        const std::string rhosts = "/home/" + user + "/.rhosts";
        // ruserok() passes over an .rhosts file that group or others can write, or that belongs to
        // some other ordinary user. The mode here and the chown below keep the file acceptable.
        ASSERT_TRUE(tk::write_file(rhosts, "gate.example ruser\n", 0600));
        ASSERT_EQ(::chown(rhosts.c_str(), uid, uid), 0);
    }
}

TEST(LoginRemote, HandshakeSetsTermSpeedAndName)
{
    TK_REQUIRE_ROOT();
    // Longer than the 31 characters the handshake keeps. The account is created under the
    // shortened name, so the login works only if the cut falls exactly there.
    const std::string long_name(40, 'a');
    const HandshakeCase cases[] = {
        {"untrusted: the name is asked for", "ruser\0alice\0xterm/38400\0"s, false, "alice", "xterm", B38400},
        {"no speed", "ruser\0alice\0vt100\0"s, false, "alice", "vt100", B9600},
        {"speed not in the table", "ruser\0alice\0vt220/57600\0"s, false, "alice", "vt220", B9600},
        {"trusted: only the password is asked for", "ruser\0alice\0xterm/1200\0"s, true, "alice", "xterm", B1200},
        {"long local name cut to 31 characters", "ruser\0"s + long_name + "\0xterm/2400\0"s, true,
         long_name.substr(0, 31), "xterm", B2400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tk::in_sandbox([&](tk::Sandbox&) {
            ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
            add_remote_site(c.user, 1000, c.trusted);
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            // The handshake has no line feed, so in canonical mode the terminal would hold it back
            // from the reader. Raw mode hands the bytes on at once and unchanged.
            set_line(pty, [](termios& t) { cfmakeraw(&t); });
            auto p = login_test::start_on_line(pty, {"-r", "gate.example"});
            ASSERT_TRUE(pty.send(c.bytes));
            if (!c.trusted) {
                // Without trust the name from the handshake is not taken over, and the user has to
                // type it at the prompt.
                ASSERT_TRUE(answer(pty, c.user, password)) << pty.transcript();
            } else {
                ASSERT_TRUE(pty.expect("Password: ")) << pty.transcript();
                // The password prompt has appeared by now, so a name prompt shown before it would
                // be in the transcript.
                EXPECT_EQ(pty.transcript().find("login: "), std::string::npos) << pty.transcript();
                // Vouched for, but still authenticated.
                ASSERT_TRUE(pty.send("wrong\n"));
                // Trust spares the name prompt for the first attempt alone; after a failure the
                // name is entered again as well.
                ASSERT_TRUE(pty.expect("Login incorrect")) << pty.transcript();
                ASSERT_TRUE(answer(pty, c.user, password)) << pty.transcript();
            }
            auto r = login_test::take_recording();
            ASSERT_TRUE(r) << pty.transcript();
            EXPECT_EQ(r->getenv("USER"), c.user);
            EXPECT_EQ(r->getenv("TERM"), c.want_term);
            EXPECT_EQ(r->getenv("REMOTEHOST"), "gate.example");
            // The speed went from the text after the slash to the terminal, and the recording
            // shows what the shell found there.
            EXPECT_EQ(r->ospeed, c.want_speed);
            EXPECT_TRUE(p.wait().exited);
        });
    }
}

TEST(LoginRemote, EndOfHandshakeInputEndsTheProgram)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        // Canonical input without echo: the end-of-file key ends the input.
        set_line(pty, [](termios& t) { t.c_lflag = ICANON; });
        auto p = login_test::start_on_line(pty, {"-r", "gate.example"});
        // The end-of-file key after an unfinished line merely hands over what is pending, here
        // "ruser", a zero and "ali". The second key, sent with nothing pending, makes read()
        // return 0, which ends the program in the middle of the local name.
        ASSERT_TRUE(pty.send("ruser\0ali"s + "\x04"));
        ASSERT_TRUE(pty.send("\x04"));
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 1) << tk::describe(st);
        // With echo off, anything seen here would have come from the program itself.
        EXPECT_EQ(pty.read_for(100), "");
    });
}

TEST(LoginTerminal, TypeFileNamesTermWhenNothingElseDid)
{
    TK_REQUIRE_ROOT();
    struct Case {
        const char* what;
        // Empty in one case, so that the matching line ends with the file.
        std::string line_end;  // after "vt220 <terminal>"
        std::string comment;   // before the line
        std::vector<std::string> env;
        // No value means that TERM must be missing from the shell's environment, which differs
        // from being empty.
        std::optional<std::string> want;
    };
    // In the third row the "#" turns the matching line into a comment, so no type is found. In the
    // last row the file does match, but the TERM handed in wins.
    const Case cases[] = {
        {"matching line", "\n", "", {}, "vt220"},
        {"matching last line without a line feed", "", "", {}, "vt220"},
        {"comment only", "\n", "#", {}, std::nullopt},
        {"TERM came with the environment", "\n", "", {"TERM=vt100"}, "vt100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tk::in_sandbox([&](tk::Sandbox&) {
            ASSERT_TRUE(login_test::write_login_site("TTYTYPE_FILE /etc/ttytype\n", tk::pam_stack_unix()));
            ASSERT_TRUE(login_test::add_alice());
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            // Written after the pty is open because the line has to name its path. The tty1 entry
            // stands first, so taking the first line without comparing the terminal would give
            // "linux".
            ASSERT_TRUE(tk::write_file("/etc/ttytype", "linux /dev/tty1\n" + c.comment + "vt220 " +
                                                           pty.slave_path() + c.line_end));
            login_test::LineStart start;
            start.env = c.env;
            auto p = login_test::start_on_line(pty, {"--", "alice"}, start);
            ASSERT_TRUE(answer(pty, "", password)) << pty.transcript();
            auto r = login_test::take_recording();
            ASSERT_TRUE(r) << pty.transcript();
            EXPECT_EQ(r->getenv("TERM"), c.want);
            EXPECT_TRUE(p.wait().exited);
        });
    }
}

}  // namespace
