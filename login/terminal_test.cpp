/*
 * Calls the terminal functions one at a time, without the login program around them. They work on
 * standard input and may end the process, so they run in a forked child that gets a pty or pipe as
 * its input. The parent prepares the configuration, the accounts and the terminal's state first,
 * then checks exit status, output and what the child left behind on the terminal. Cases in a table
 * mostly share one pty, so its state is set anew before a run.
 */
#include "terminal.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <syslog.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "forked_call_test_support.h"
#include "testkit.h"

namespace {

// Modes belong to the terminal and not to a descriptor, so the parent sees through its own
// descriptor what the child has set.
termios modes_of(int fd)
{
    termios t{};
    tcgetattr(fd, &t);
    return t;
}

TEST(StartupModes, SetsLineModesAndConfiguredKeys)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        tk::Fd tty(::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        ASSERT_TRUE(tty.valid());
        struct Case {
            std::string defs;
            int want_status;
            std::string want_err;
            cc_t want_erase, want_kill;
        };
        // 0 and 255 are the ends of the accepted range, 256 and -1 the first values beyond it. For
        // these two the wanted keys are the starting ones, 8 and 24, since a refused setting must
        // change nothing.
        const Case cases[] = {
            {"", 0, "", 8, 24},
            {"ERASECHAR 0177\nKILLCHAR 025\n", 0, "", 0177, 025},
            {"ERASECHAR 0\nKILLCHAR 255\n", 0, "", 0, 255},
            {"ERASECHAR 256\n", 1, "configuration error - cannot parse ERASECHAR value: '256'", 8, 24},
            {"KILLCHAR -1\n", 1, "configuration error - cannot parse KILLCHAR value: '-1'", 8, 24},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.defs);
            termios start = modes_of(tty.get());
            // Exactly the three flags that have to be cleared are on, and the ones that have to be
            // set are off, so each check below needs a real change. It is repeated per case
            // because the last run altered the same terminal.
            start.c_lflag = NOFLSH | TOSTOP | ECHOPRT;
            start.c_oflag = 0;
            start.c_iflag = 0;
            start.c_cc[VERASE] = 8;
            start.c_cc[VKILL] = 24;
            ASSERT_EQ(tcsetattr(tty.get(), TCSANOW, &start), 0);
            ASSERT_TRUE(write_login_defs(c.defs));

            // The child may call exit(), which would otherwise end the test run; status 0 means
            // that the function returned.
            auto r = run_forked([] { set_startup_modes(); return 0; }, tty.get());
            EXPECT_TRUE(r.status.exited && r.status.code == c.want_status) << tk::describe(r.status);
            EXPECT_EQ(r.err, c.want_err);
            const termios after = modes_of(tty.get());
            EXPECT_EQ(after.c_cc[VERASE], c.want_erase);
            EXPECT_EQ(after.c_cc[VKILL], c.want_kill);
            if (c.want_status != 0) {
                // The modes were changed in the child's memory before the keys were checked, so
                // this shows that they never reached the terminal.
                EXPECT_EQ(after.c_lflag, start.c_lflag) << "nothing is applied";
                continue;
            }
            const tcflag_t set = ISIG | ICANON | ECHO | ECHOE | ECHOCTL | ECHOKE;
            EXPECT_EQ(after.c_lflag & set, set);
            EXPECT_EQ(after.c_lflag & (NOFLSH | TOSTOP | ECHOPRT), 0u);
            EXPECT_TRUE(after.c_oflag & ONLCR);
            EXPECT_TRUE(after.c_iflag & ICRNL);
        }
    });
}

// Accounts and name lookups for the handshake's trust test: gate.example
// and its user ruser are trusted for alice.
void add_handshake_fixture()
{
    // Lookups stay within the files written here, so the result does not depend on the network.
    ASSERT_TRUE(tk::write_file("/etc/nsswitch.conf", "passwd: files\ngroup: files\nshadow: files\nhosts: files\n"));
    ASSERT_TRUE(tk::write_file("/etc/hosts", "127.0.0.1 localhost\n192.0.2.10 gate.example\n"));
    ASSERT_TRUE(tk::add_account({"alice", "pw", 1000, 1000, "", "/home/alice", "/bin/sh"}));
    ASSERT_TRUE(tk::write_file("/home/alice/.rhosts", "gate.example ruser\n", 0600));
    // The file has to belong to alice or root, or ruserok() would ignore it and the trusted cases
    // would fail.
    ASSERT_EQ(::chown("/home/alice/.rhosts", 1000, 1000), 0);
}

TEST(RemoteHandshake, ReadsNamesTypeAndSpeed)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        add_handshake_fixture();
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        tk::Fd tty(::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        ASSERT_TRUE(tty.valid());
        using namespace std::string_literals;
        const std::string long_name(40, 'a');
        // Longer than the room of 128, so the "/300" sent behind it falls into the dropped part.
        const std::string long_type(200, 't');
        struct Case {
            std::string input;
            std::string want_name, want_term;
            speed_t want_speed;
            bool want_trusted;
        };
        // 57600 is a number without an entry and "fast" is no number; both give B9600. The cut
        // name of 31 letters has no account, so it is not trusted although ruser sent it. The long
        // type is cut to 127 letters before the slash is looked for, which is why B9600 and not
        // B300 is expected.
        const Case cases[] = {
            {"ruser\0alice\0xterm/38400\0"s, "alice", "xterm", B38400, true},
            {"other\0alice\0vt100\0"s, "alice", "vt100", B9600, false},
            {"ruser\0alice\0xterm/57600\0"s, "alice", "xterm", B9600, true},
            {"ruser\0alice\0xterm/fast\0"s, "alice", "xterm", B9600, true},
            {"ruser\0alice\0vt220/50\0"s, "alice", "vt220", B50, true},
            {"ruser\0"s + long_name + "\0xterm/1200\0"s, long_name.substr(0, 31), "xterm", B1200, false},
            {"ruser\0alice\0"s + long_type + "/300\0"s, "alice", long_type.substr(0, 127), B9600, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.want_name + " " + c.want_term);
            termios raw = modes_of(tty.get());
            // Raw mode lets the child read the bytes without a line feed, and it switches off the
            // flags that the handshake has to switch on.
            cfmakeraw(&raw);
            // No case expects B2400, so a handshake that left the speed alone would fail in all of
            // them.
            cfsetospeed(&raw, B2400);
            cfsetispeed(&raw, B2400);
            ASSERT_EQ(tcsetattr(tty.get(), TCSANOW, &raw), 0);
            // Sent before the child exists; the bytes wait in the terminal's input queue until it
            // reads them.
            ASSERT_TRUE(pty.send(c.input));

            auto r = run_forked(
                [] {
                    char name[33] = {};
                    char term[128] = {};
                    // Passing 32 as the room limits the name to 31 characters and its zero,
                    // although the array is one larger.
                    const bool trusted = remote_handshake("gate.example", name, 32, term, sizeof term);
                    // The results are local to the child, so they travel back through its standard
                    // output, one per line with the trust flag last.
                    std::printf("%s\n%s\n%d", name, term, trusted ? 1 : 0);
                    return 0;
                },
                tty.get());
            ASSERT_TRUE(r.status.exited && r.status.code == 0) << tk::describe(r.status) << r.err;
            EXPECT_EQ(r.out, c.want_name + "\n" + c.want_term + "\n" + (c.want_trusted ? "1" : "0"));
            const termios after = modes_of(tty.get());
            EXPECT_EQ(cfgetospeed(&after), c.want_speed);
            EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ECHOE), ICANON | ECHO | ECHOE);
            EXPECT_EQ(after.c_iflag & (ICRNL | IXON), ICRNL | IXON);
            EXPECT_EQ(after.c_oflag & (OPOST | ONLCR), OPOST | ONLCR);
        }
    });
}

TEST(RemoteHandshake, EndOfInputEndsTheProgram)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        using namespace std::string_literals;
        // The input ends before the first byte, inside the terminal type for want of its zero, and
        // inside the local name.
        for (const std::string& input : {""s, "ruser\0alice\0xterm"s, "ruser\0ali"s}) {
            int p[2];
            ASSERT_EQ(::pipe(p), 0);
            tk::Fd read_end(p[0]);
            // These few bytes fit into the pipe's buffer, so the write does not wait for a reader.
            // The write end has to be closed before the fork: a copy left open would keep the
            // child waiting instead of showing it the end of input.
            ASSERT_EQ(::write(p[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
            ::close(p[1]);
            auto r = run_forked(
                [] {
                    char name[33] = {};
                    char term[128] = {};
                    remote_handshake("gate.example", name, 32, term, sizeof term);
                    // Reached only if the handshake returns, and status 0 then fails the check
                    // below.
                    return 0;
                },
                read_end.get());
            EXPECT_TRUE(r.status.exited && r.status.code == 1) << tk::describe(r.status);
            EXPECT_EQ(r.out + r.err, "") << "no message";
        }
    });
}

TEST(TtyGroup, NumberOrName)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(tk::add_group("ttyusers", 7707));
        // Begins with a digit but is no number, so it must be found by name.
        ASSERT_TRUE(tk::add_group("5x", 7708));
        struct Case {
            const char* text;
            long want_gid;  // -1: none
        };
        // 4294967296 is one more than a 32-bit group ID can hold; it is then tried as a name and
        // matches nothing. The empty text must not turn into group 0.
        const Case cases[] = {
            {nullptr, -1},   {"ttyusers", 7707}, {"7707", 7707}, {"5x", 7708},
            {"nosuch", -1},  {"", -1},           {"4294967296", -1},
        };
        for (const auto& c : cases) {
            GroupPtr g = lookup_tty_group(c.text);
            const long got = g ? static_cast<long>(g->gr_gid) : -1;
            EXPECT_EQ(got, c.want_gid) << (c.text ? c.text : "(none)");
        }
    });
}

// Fills in the name, user ID and group ID, the fields claim_terminal() reads; the rest stay zero.
// The name is static because pw_name merely points to it and has to outlive this call.
struct passwd alice_account()
{
    static char name[] = "alice";
    struct passwd pw{};
    pw.pw_name = name;
    pw.pw_uid = 1000;
    pw.pw_gid = 1000;
    return pw;
}

TEST(ClaimTerminal, OwnerGroupAndMode)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(tk::add_group("ttyusers", 7707));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        const std::string path = pty.slave_path();
        struct Case {
            std::string defs;
            gid_t want_gid;
            mode_t want_mode;
        };
        // The group falls back to 1000, the account's own, when TTYGROUP is unset or unknown, and
        // 0600 is the mode without TTYPERM.
        const Case cases[] = {
            {"", 1000, 0600},
            {"TTYGROUP ttyusers\n", 7707, 0600},
            {"TTYGROUP 7707\nTTYPERM 0620\n", 7707, 0620},
            {"TTYGROUP nosuch\nTTYPERM 0640\n", 1000, 0640},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.defs);
            // Root's ownership and mode 0666 match none of the wanted results, so leftovers of the
            // last case cannot pass for success.
            ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
            ASSERT_TRUE(write_login_defs(c.defs));
            tk::Fd tty(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
            auto r = run_forked([] { claim_terminal(alice_account()); return 0; }, tty.get());
            EXPECT_TRUE(r.status.exited && r.status.code == 0) << tk::describe(r.status) << r.err;
            struct stat st{};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, 1000u);
            EXPECT_EQ(st.st_gid, c.want_gid);
            EXPECT_EQ(st.st_mode & 07777, c.want_mode);
        }
        // Checked once after all cases: a successful change logs nothing.
        EXPECT_TRUE(sb.syslog().messages().empty());
    });
}

TEST(ClaimTerminal, ReadOnlyTerminalLetsTheLoginGoOnOtherErrorsEndIt)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(write_login_defs(""));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        const std::string path = pty.slave_path();

        // Not root any more: the change is refused and the program ends.
        {
            // Opened while still root and then passed on, so it is the change of owner that fails
            // in the child and not the opening.
            tk::Fd tty(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
            auto r = run_forked(
                [] {
                    // Status 2 keeps a failed setup apart from the 1 that claim_terminal() exits
                    // with.
                    if (::setresuid(2000, 2000, 2000) != 0)
                        return 2;
                    claim_terminal(alice_account());
                    return 0;
                },
                tty.get());
            EXPECT_TRUE(r.status.exited && r.status.code == 1) << tk::describe(r.status);
            EXPECT_EQ(r.err, "Unable to change owner or mode of tty stdin: Operation not permitted");
            // The log entry arrives separately from the child's exit, so the test waits for it
            // before looking at its severity.
            ASSERT_TRUE(sb.syslog().wait_for(
                // (the capture drops the line feed that ends the logged text)
                "unable to change owner or mode of tty stdin for user `alice': Operation not permitted"));
            EXPECT_EQ(sb.syslog().lines().back().severity, LOG_WARNING);
        }

        // The terminal node on a read-only mount: reported, and the login goes on.
        sb.syslog().clear();
        // The bind gives the node a mount of its own, and the remount makes that mount read-only;
        // MS_RDONLY would have no effect in the first call.
        ASSERT_EQ(::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr), 0);
        ASSERT_EQ(::mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
        // Has to be opened after the remount, because a descriptor stays tied to the mount it was
        // opened through. Opening for writing still works, since a read-only mount does not forbid
        // that for device nodes.
        tk::Fd tty(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        auto r = run_forked([] { claim_terminal(alice_account()); return 0; }, tty.get());
        // The same function that ended the child with 1 above returns here, as EROFS is the one
        // error it lets pass.
        EXPECT_TRUE(r.status.exited && r.status.code == 0) << tk::describe(r.status);
        EXPECT_EQ(r.err, "Unable to change owner or mode of tty stdin: Read-only file system");
        EXPECT_TRUE(sb.syslog().wait_for(
            "unable to change owner or mode of tty stdin for user `alice': Read-only file system"));
    });
}

}  // namespace
