// The kit's own checks: each piece works inside the sandbox and nothing
// leaks out to the machine.
#include <gtest/gtest-spi.h>
#include <security/pam_appl.h>
#include <sys/sysmacros.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <syslog.h>
#include <unistd.h>
#include <utmp.h>

#include <cstring>

#include "testkit.h"

namespace {

// Writes a probe file into each directory the sandbox replaces, then looks for the same names from
// the calling process, which never left the machine's own mount namespace.
TEST(Sandbox, FilesStayInside)
{
    TK_REQUIRE_ROOT();
    const std::string probe = "tk-sandbox-probe";
    tk::in_sandbox([&](tk::Sandbox&) {
        // A failed ASSERT returns from the lambda only. The failure reaches this test through the
        // sandbox's exit status.
        for (const std::string dir : {"/etc", "/var/log", "/run", "/tmp", "/dev", "/home"})
            ASSERT_TRUE(tk::write_file(dir + "/" + probe, "x")) << dir;
        EXPECT_TRUE(tk::read_file("/etc/" + probe));
        // The machine's own /etc stays visible underneath.
        EXPECT_TRUE(tk::read_file("/etc/passwd"));
    });
    for (const std::string dir : {"/etc", "/var/log", "/run", "/tmp", "/dev", "/home"})
        EXPECT_NE(::access((dir + "/" + probe).c_str(), F_OK), 0) << dir << " leaked";
}

// Uses names that differ from the defaults in SandboxOptions, so a hostname or domain name that
// was not passed on would show.
TEST(Sandbox, NamesDevicesAndPids)
{
    TK_REQUIRE_ROOT();
    tk::SandboxOptions opts;
    opts.hostname = "quarry";
    opts.domainname = "lan.test";
    tk::in_sandbox(
        [&](tk::Sandbox&) {
            utsname u{};
            ASSERT_EQ(::uname(&u), 0);
            EXPECT_STREQ(u.nodename, "quarry");
            EXPECT_STREQ(u.domainname, "lan.test");
            // The body runs in the first process forked after the PID namespace was made, which
            // therefore has number 1.
            EXPECT_EQ(::getpid(), 1);
            struct stat st{};
            ASSERT_EQ(::stat("/dev/tty1", &st), 0);
            // Linux gives its virtual consoles major number 4, so this tells the real device from
            // a plain file of that name.
            EXPECT_EQ(major(st.st_rdev), 4u);
            // lstat accepts a link as well as a directory here; the read after it proves that the
            // path leads to a utmp file.
            EXPECT_EQ(::lstat("/var/run", &st), 0);
            EXPECT_TRUE(tk::read_file("/var/run/utmp"));
            tk::Pty pty;
            ASSERT_TRUE(pty.open());
            // A devpts shared with the machine would give the next free number there, which need
            // not be 0.
            EXPECT_EQ(pty.slave_path(), "/dev/pts/0") << "a private devpts starts at 0";
        },
        opts);
}

TEST(Sandbox, FailingBodyIsReported)
{
    TK_REQUIRE_ROOT();
    // Starts as true so that the check at the end proves in_sandbox returned false, not merely
    // that nothing was assigned.
    bool passed = true;
    // Leaving with _exit(1) skips the sandbox's own ending, so the parent sees plain status 1 and
    // takes the branch for a failed body, not the one for a failed setup. The macro catches the
    // failure that in_sandbox adds and requires this text in it. The nonfatal form can assign to a
    // local variable, which the fatal form cannot.
    EXPECT_NONFATAL_FAILURE(passed = tk::in_sandbox([](tk::Sandbox&) { _exit(1); }),
                            "sandboxed body failed");
    EXPECT_FALSE(passed);
}

TEST(Sandbox, BindsProgramOverSystemPath)
{
    TK_REQUIRE_ROOT();
    const std::string missing = "/bin/tk-no-such-program";
    // The name has to be free on the machine beforehand, or finding it free afterwards would say
    // nothing about a leak.
    ASSERT_NE(::access(missing.c_str(), F_OK), 0);
    tk::in_sandbox([&](tk::Sandbox&) {
        const std::string program = tk::recorder_program();
        // Over a file that exists (through the /bin link where there is one), and
        // over a name that has no file yet.
        for (const std::string& path : {std::string("/bin/true"), missing}) {
            std::string error;
            ASSERT_TRUE(tk::bind_program(program, path, error)) << path << ": " << error;
            EXPECT_TRUE(tk::same_file(path, program)) << path;
        }
        EXPECT_TRUE(tk::read_file("/bin/sh")) << "the rest of the directory stays visible";
        std::string error;
        // Two refusals: a target that is not absolute, and a source that does not exist.
        EXPECT_FALSE(tk::bind_program(program, "relative", error));
        EXPECT_FALSE(tk::bind_program("/no/such/program", "/bin/false", error));
    });
    // These run in the calling process: the name made up for the test is still absent, and
    // /bin/true is still the machine's own program.
    EXPECT_NE(::access(missing.c_str(), F_OK), 0) << "leaked onto the machine";
    EXPECT_FALSE(tk::same_file("/bin/true", tk::recorder_program()));
}

// For a root a user namespace maps: the private root's own files move to the
// shifted IDs, the machine's stay as they are.
TEST(Sandbox, ShiftsOnlyItsOwnFilesToOtherIds)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        // The two offsets differ so that a mix-up of user and group would show: 1000 becomes
        // 101000 and 1001 becomes 201001.
        const uid_t uid_offset = 100000;
        const gid_t gid_offset = 200000;
        ASSERT_TRUE(tk::make_dirs("/home/user/sub"));
        ASSERT_TRUE(tk::write_file("/home/user/sub/file", "x", 04755));
        ASSERT_EQ(::chown("/home/user/sub/file", 1000, 1001), 0);
        // Changing the owner of an executable clears its set-user-ID bit on Linux, so the mode is
        // set again after the chown.
        ASSERT_EQ(::chmod("/home/user/sub/file", 04755), 0);
        // Adds no text, but opening the file for writing makes the overlay take its own copy. That
        // is why /etc/passwd is expected to shift below while the untouched /etc/hostname keeps
        // its owner.
        ASSERT_TRUE(tk::append_file("/etc/passwd", ""));
        std::string error;
        // A program of the machine bound into the private /run.
        ASSERT_TRUE(tk::write_file("/run/bound", ""));
        ASSERT_TRUE(tk::bind_program(tk::recorder_program(), "/run/bound", error)) << error;
        struct stat before{};
        // A bind mount shows the same inode as its source, so /run/bound has to keep the owner the
        // recorder has at this point.
        ASSERT_EQ(::stat(tk::recorder_program().c_str(), &before), 0);
        ASSERT_TRUE(tk::shift_private_ownership(tk::PrivateRootOptions{}, uid_offset, gid_offset, 65536, error))
            << error;
        struct Case {
            const char* path;
            uid_t uid;
            gid_t gid;
        } cases[] = {
            {"/home/user/sub/file", 1000 + uid_offset, 1001 + gid_offset},
            {"/home/user", uid_offset, gid_offset},
            {"/run/utmp", uid_offset, gid_offset},
            {"/tmp", uid_offset, gid_offset},
            {"/dev", uid_offset, gid_offset},
            {"/dev/shm", uid_offset, gid_offset},
            {"/etc", uid_offset, gid_offset},
            {"/etc/passwd", uid_offset, gid_offset},
            {"/etc/hostname", 0, 0},  // the machine's, never written here
            {"/dev/null", 0, 0},
            {"/run/bound", before.st_uid, before.st_gid},
        };
        for (const auto& c : cases) {
            struct stat st{};
            // lstat looks at the path itself, so a link would be judged by its own owner and not
            // by its target's.
            ASSERT_EQ(::lstat(c.path, &st), 0) << c.path;
            EXPECT_EQ(st.st_uid, c.uid) << c.path;
            EXPECT_EQ(st.st_gid, c.gid) << c.path;
        }
        struct stat file{};
        ASSERT_EQ(::stat("/home/user/sub/file", &file), 0);
        // The shift changes the owner once more, which would drop the bit unless it is put back.
        EXPECT_EQ(file.st_mode & 07777, 04755u) << "the set-user-ID bit survives the change of owner";
        // An owner the shift cannot map (here: one shifted already) is refused.
        EXPECT_FALSE(tk::shift_private_ownership(tk::PrivateRootOptions{}, uid_offset, gid_offset, 65536, error));
        EXPECT_NE(error.find("outside the IDs to shift"), std::string::npos) << error;
    });
    struct stat program{};
    ASSERT_EQ(::stat(tk::recorder_program().c_str(), &program), 0);
    // Seen from outside: a recorder owned by root would have uid 0 + 100000 if the shift had
    // reached the machine's file.
    EXPECT_NE(program.st_uid, 100000u);
}

// Covers a line with a pid, one without, and one whose message holds further ": " separators. The
// priorities are sums: 26 is 24 + 2, LOG_DAEMON and LOG_CRIT, and 83 is 80 + 3, LOG_AUTHPRIV and
// LOG_ERR. The double space in the first message must survive.
TEST(SyslogCapture, ParsesLines)
{
    struct Case {
        const char* datagram;
        int facility, severity;
        const char* ident;
        pid_t pid;
        const char* message;
    } cases[] = {
        {"<86>Dec 13 10:00:00 login[42]: ROOT LOGIN  on 'tty1'", LOG_AUTHPRIV, LOG_INFO, "login", 42,
         "ROOT LOGIN  on 'tty1'"},
        {"<26>Jan  1 00:00:00 linkscribe: Exit", LOG_DAEMON, LOG_CRIT, "linkscribe", 0, "Exit"},
        {"<83>Dec 13 10:00:00 termline[7]: /dev/pts/3: cannot open: a: b", LOG_AUTHPRIV, LOG_ERR,
         "termline", 7, "/dev/pts/3: cannot open: a: b"},
    };
    for (const auto& c : cases) {
        tk::LogLine l;
        ASSERT_TRUE(tk::parse_log_line(c.datagram, l)) << c.datagram;
        EXPECT_EQ(l.facility, c.facility) << c.datagram;
        EXPECT_EQ(l.severity, c.severity) << c.datagram;
        EXPECT_EQ(l.ident, c.ident) << c.datagram;
        EXPECT_EQ(l.pid, c.pid) << c.datagram;
        EXPECT_EQ(l.message, c.message) << c.datagram;
    }
}

// Anybody may write to /dev/log: what does not have the form syslog(3) sends
// is kept unparsed, never thrown on.
TEST(SyslogCapture, RefusesMalformedLines)
{
    // Each entry fails one of the parser's checks. 1024 is one more than the largest priority the
    // masks allow, 1023. In "<13>short" the text would have to start at position 20, past the end
    // of its 9 characters.
    const std::string cases[] = {
        "",
        "<x>junk",
        "<>Dec 13 10:00:00 login[42]: text",
        "<99999999999>Dec 13 10:00:00 login[42]: text",
        "<-1>Dec 13 10:00:00 login[42]: text",
        "<+13>Dec 13 10:00:00 login[42]: text",
        "<13x>Dec 13 10:00:00 login[42]: text",
        "< 13>Dec 13 10:00:00 login[42]: text",
        "<1024>Dec 13 10:00:00 login[42]: text",
        "<13 no closing bracket",
        "no priority at all",
        "<13>short",
    };
    for (const auto& d : cases) {
        tk::LogLine l;
        EXPECT_FALSE(tk::parse_log_line(d, l)) << d;
        // The parser stores the raw text before its first check, so it is there even for an empty
        // or refused datagram.
        EXPECT_EQ(l.raw, d);
    }
    // A head whose pid is no number keeps it as part of the name.
    struct Kept {
        const char* datagram;
        const char* ident;
        const char* message;
    } kept[] = {
        {"<13>Dec 13 10:00:00 probe[x]: text", "probe[x]", "text"},
        {"<13>Dec 13 10:00:00 probe[99999999999999999999]: text", "probe[99999999999999999999]", "text"},
        {"<13>Dec 13 10:00:00 probe[-4]: text", "probe[-4]", "text"},
        {"<13>Dec 13 10:00:00 []: text", "[]", "text"},
        {"<13>Dec 13 10:00:00 : text", "", "text"},
        {"<13>Dec 13 10:00:00 \x1b[2Jprobe: \x1b]0;title\a", "\x1b[2Jprobe", "\x1b]0;title\a"},
    };
    // These lines are accepted, but the brackets hold no usable pid: letters, twenty digits where
    // nineteen are the limit, a minus sign, or nothing. The line starting with the separator gives
    // an empty name, and escape characters pass through unchanged.
    for (const auto& c : kept) {
        tk::LogLine l;
        ASSERT_TRUE(tk::parse_log_line(c.datagram, l)) << c.datagram;
        EXPECT_EQ(l.ident, c.ident) << c.datagram;
        EXPECT_EQ(l.pid, 0) << c.datagram;
        EXPECT_EQ(l.message, c.message) << c.datagram;
    }
}

// Sends raw datagrams past syslog(3), then one proper message, to show that bad input neither
// stops the capture nor gets lost.
TEST(SyslogCapture, KeepsGoodLinesAfterMalformedOnes)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        tk::Fd sender(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        ASSERT_TRUE(sender.valid());
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, "/dev/log");
        // The empty string is a real datagram of length 0. The capture must keep it as a line and
        // not take a zero from recv for the end of input.
        for (const std::string d : {"<x>junk", "<>", "<99999999999>", "", "no bracket", "<13>Dec 13 10:00:00 p[x1]: y"})
            ASSERT_EQ(::sendto(sender.get(), d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr),
                      static_cast<ssize_t>(d.size()));
        ::openlog("kitprobe", LOG_PID, LOG_AUTHPRIV);
        ::syslog(LOG_NOTICE, "after the junk");
        ::closelog();
        // Datagrams on a Unix socket arrive in the order sent, so once this last message is there,
        // the six before it are as well.
        ASSERT_TRUE(sb.syslog().wait_for("after the junk"));
        const auto& lines = sb.syslog().lines();
        // Six raw datagrams and one syslog call make seven, refused lines included, so the indexes
        // below follow the order of sending.
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[0].raw, "<x>junk");
        EXPECT_EQ(lines[5].ident, "p[x1]");
        EXPECT_EQ(lines[6].ident, "kitprobe");
        EXPECT_EQ(lines[6].severity, LOG_NOTICE);
    });
}

TEST(SyslogCapture, ReceivesSyslogCalls)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ::openlog("kitprobe", LOG_PID, LOG_AUTHPRIV);
        ::syslog(LOG_WARNING, "%s %d", "line", 7);
        ::closelog();
        ASSERT_TRUE(sb.syslog().wait_for("line 7"));
        // Taking the last line relies on nothing else logging in this sandbox after the call
        // above.
        const auto& l = sb.syslog().lines().back();
        EXPECT_EQ(l.ident, "kitprobe");
        // The body itself makes the syslog call, and it is PID 1 of its namespace.
        EXPECT_EQ(l.pid, 1);
        EXPECT_EQ(l.facility, LOG_AUTHPRIV);
        EXPECT_EQ(l.severity, LOG_WARNING);
    });
}

TEST(Pty, ProgramGetsTerminalAndTalks)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        // Has to come before the spawn: the recorder reads the mode once, right after writing its
        // record.
        ASSERT_TRUE(tk::set_recorder_mode("wait"));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        tk::SpawnOptions o;
        o.argv = {tk::recorder_program(), "one", "two words"};
        auto p = pty.spawn(o);
        // The recorder writes a bare line feed; the terminal's output processing adds the carriage
        // return. Since the message follows the rename, the record is already in place when it
        // appears.
        ASSERT_TRUE(pty.expect("recorder waiting\r\n"));
        // Ends the recorder's read loop, without which p.wait() would have nothing to wait for but
        // a blocked process.
        ASSERT_TRUE(pty.send("\n"));
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
        auto r = tk::wait_recording(p.pid());
        ASSERT_TRUE(r);
        // "two words" has to come back as a single argument, which shows that no shell split the
        // command line.
        EXPECT_EQ(r->argv, (std::vector<std::string>{tk::recorder_program(), "one", "two words"}));
        EXPECT_TRUE(r->on_tty);
        EXPECT_EQ(r->tty, pty.slave_path());
        // A session ID equal to its own pid makes the program a session leader, as a process must
        // be to acquire a controlling terminal.
        EXPECT_EQ(r->sid, p.pid());
    });
}

// Runs the recorder first as an ordinary user and then through a set-user-ID copy with the same
// options, so that the two sets of IDs can be compared.
TEST(Process, CredentialsAndSetuidCopy)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        tk::SpawnOptions o;
        o.argv = {tk::recorder_program()};
        // User, group and supplementary groups all have different numbers, so a value put in the
        // wrong place would show.
        o.uid = 1234;
        o.gid = 2345;
        o.groups = {3456, 4567};
        o.cwd = "/tmp";
        o.env = std::vector<std::string>{"ONLY=this"};
        auto res = tk::run(o);
        ASSERT_TRUE(res.status.exited && res.status.code == 0) << tk::describe(res.status) << res.err;
        // Called without a pid, so it takes the newest record; only one program has run in this
        // sandbox so far.
        auto r = tk::wait_recording();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ruid, 1234u);
        EXPECT_EQ(r->euid, 1234u);
        EXPECT_EQ(r->suid, 1234u);
        EXPECT_EQ(r->egid, 2345u);
        EXPECT_EQ(r->groups, (std::vector<gid_t>{3456, 4567}));
        EXPECT_EQ(r->cwd, "/tmp");
        // The whole list is compared, so a variable inherited from the test process would fail the
        // check.
        EXPECT_EQ(r->env, std::vector<std::string>{"ONLY=this"});
        ::unlink(("/tmp/recorder/" + std::to_string(r->pid) + ".rec").c_str());

        // The first record was removed just above, so the next wait cannot return it in place of
        // the one the copy writes.
        std::string copy = tk::install_setuid_copy(tk::recorder_program());
        ASSERT_FALSE(copy.empty());
        // The uid, gid, directory and environment set earlier stay in `o`; only the program and
        // the groups change.
        o.argv = {copy};
        o.groups = {};
        res = tk::run(o);
        ASSERT_TRUE(res.status.exited && res.status.code == 0) << res.err;
        r = tk::wait_recording();
        ASSERT_TRUE(r);
        // Executing a file with the set-user-ID bit changes the effective and saved IDs to the
        // file's owner, here root, and leaves the real ID as it was.
        EXPECT_EQ(r->ruid, 1234u);
        EXPECT_EQ(r->euid, 0u);
        EXPECT_EQ(r->suid, 0u);
    });
}

TEST(Process, NoSleepPreload)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        tk::SpawnOptions o;
        o.argv = {"/bin/sleep", "30"};
        o.preload = {tk::nosleep_library()};
        // The limit of 5000 ms is far below the 30 s asked of sleep, so a clean exit in time means
        // the preloaded library cut the sleep short.
        auto res = tk::run(o, "", 5000);
        EXPECT_TRUE(res.status.exited && res.status.code == 0) << tk::describe(res.status) << res.err;
    });
}

// Handed to PAM as the conversation's data pointer and given back to answer_password; it borrows
// the password text.
struct PamAnswer {
    const char* password;
};

// The conversation function PAM calls when a module has prompts. Only prompts with echo turned
// off, the kind used for passwords, get an answer; for other styles the zeroed array leaves the
// response null.
int answer_password(int n, const pam_message** msg, pam_response** resp, void* data)
{
    auto* answer = static_cast<PamAnswer*>(data);
    // PAM's caller releases the array and the strings with free, so they have to come from calloc
    // and strdup and not from new or static storage.
    auto* r = static_cast<pam_response*>(calloc(static_cast<size_t>(n), sizeof(pam_response)));
    for (int i = 0; i < n; ++i)
        if (msg[i]->msg_style == PAM_PROMPT_ECHO_OFF)
            r[i].resp = strdup(answer->password);
    *resp = r;
    return PAM_SUCCESS;
}

TEST(Accounts, PamUnixAcceptsOnlyTheRightPassword)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(tk::add_group("kitusers", 5001));
        tk::Account a;
        a.name = "kituser";
        a.password = "s3cret";
        a.uid = a.gid = 5001;
        a.home = "/tmp/home/kituser";
        a.shell = "/bin/sh";
        ASSERT_TRUE(tk::add_account(a));
        ASSERT_TRUE(tk::write_pam_service("kitcheck", tk::pam_stack_unix()));
        struct stat st{};
        ASSERT_EQ(::stat("/tmp/home/kituser", &st), 0);
        // The home directory has to belong to the new account, not to root, who runs this body.
        EXPECT_EQ(st.st_uid, 5001u);
        // Both passwords go through the same service and account, so the password alone decides
        // the result. The wrong one must give PAM_AUTH_ERR exactly, since another error would
        // point to a broken setup and not to a refusal.
        for (auto [password, expected] : {std::pair{"s3cret", PAM_SUCCESS}, std::pair{"wrong", PAM_AUTH_ERR}}) {
            // `conv` keeps a pointer to this object, so it has to live until pam_end.
            PamAnswer answer{password};
            pam_conv conv{answer_password, &answer};
            pam_handle_t* pamh = nullptr;
            // Fatal on failure, because the calls after it need a valid handle. Each round starts
            // its own, so no state of the first login carries over.
            ASSERT_EQ(pam_start("kitcheck", "kituser", &conv, &pamh), PAM_SUCCESS);
            EXPECT_EQ(pam_authenticate(pamh, 0), expected) << password;
            pam_end(pamh, PAM_SUCCESS);
        }
    });
}

TEST(Records, UtmpFilesMatchTheLibrary)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        auto rec = tk::make_utmp(LOGIN_PROCESS, 77, "pts/4", "ts/4", "LOGIN", "far.example");
        ASSERT_TRUE(tk::write_utmp_file("/run/utmp", {rec}));
        ::utmpname("/run/utmp");
        ::setutent();
        // The C library reads the file here, not read_utmp_file, so a mistake shared by the kit's
        // reader and writer would still be noticed. The file name has to be chosen before setutent
        // starts the reading.
        utmp* u = ::getutent();
        // Fatal, because the checks below follow the pointer. It refers to storage owned by the C
        // library, so nothing here frees it.
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->ut_type, LOGIN_PROCESS);
        EXPECT_EQ(u->ut_pid, 77);
        EXPECT_EQ(tk::field(u->ut_line), "pts/4");
        EXPECT_EQ(tk::field(u->ut_host), "far.example");
        ::endutent();

        tk::FailRecord f;
        f.failures = 3;
        // Copies 12 of the 14 characters, which fills the field and leaves no terminator. field()
        // must then stop at the array's end and give "/dev/pts/123".
        std::memcpy(f.terminal, "/dev/pts/12345", 12);
        ASSERT_TRUE(tk::write_fail_record("/var/log/faillog", 1000, f));
        struct stat st{};
        ASSERT_EQ(::stat("/var/log/faillog", &st), 0);
        // Record 1000 starts at byte 24000 and ends at 24024, which is 1001 * 24, since counting
        // starts at uid 0.
        EXPECT_EQ(st.st_size, 1001 * 24);
        auto back = tk::read_fail_record("/var/log/faillog", 1000);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->failures, 3);
        EXPECT_EQ(tk::field(back->terminal), "/dev/pts/123");
        // Record 1001 would start exactly at the end of the file, so the read returns no bytes and
        // the result has no value.
        EXPECT_FALSE(tk::read_fail_record("/var/log/faillog", 1001));
    });
}

}  // namespace
