// The whole chain on an emulated ARM board: a Debian armhf system that
// holds no other login program or line opener boots under
// qemu-system-arm, installs our armhf package with dpkg, and runs termline
// on its serial line through systemd. The test drives that line from the
// host like a person at a serial terminal, then powers the board off and
// checks the journal, utmp and wtmp it hands back on its output disk.
//
// The tests run in order on one board: each continues from the line as the
// one before left it.
//
// Environment (tools/board-test sets it):
//   BOARD_IMAGE_DIR   vmlinuz, initrd.gz and root.ext4 (board/make-image)
//   BOARD_INPUT_DIR   the setup script, the stand-in X server and the .deb
//   BOARD_WORK_DIR    where the disks and logs of this run go
//   BOARD_TIME_SCALE  factor for every time-out (default 1)
//   BOARD_FOOTPRINT_PAIRS  pairs of the footprint benchmark (default 1)
#include <gtest/gtest.h>
#include <sys/random.h>
#include <utmp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "accounts.h"
#include "disks_test_support.h"
#include "files.h"
#include "journal_export_test_support.h"
#include "machine_test_support.h"
#include "records.h"

namespace {

using board::Machine;

struct TestAccount {
    std::string name;
    std::string password;
    std::string prompt;  // the shell's prompt: "$ " or "# "
};

std::string env_or(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Milliseconds for a time-out of `s` seconds, times BOARD_TIME_SCALE.
int seconds(double s)
{
    static const double scale = [] {
        double factor = std::atof(env_or("BOARD_TIME_SCALE", "1").c_str());
        return factor > 0 ? factor : 1.0;
    }();
    return static_cast<int>(s * scale * 1000);
}

// A password nobody chose: 20 letters and digits from the kernel's random
// source (empty when it cannot be read).
std::string random_password()
{
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    constexpr unsigned letters = sizeof alphabet - 1;
    std::string password;
    while (password.size() < 20) {
        unsigned char bytes[32];
        if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
            return "";
        for (unsigned char c : bytes)
            // Bytes past the last whole run of the alphabet are dropped, so
            // every letter is as likely.
            if (c < 256 / letters * letters && password.size() < 20)
                password += alphabet[c % letters];
    }
    return password;
}

std::string without_cr(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class BoardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // A board that did not come up fails every test; the first one shows
    // why. Once a test has lost track of the line (a prompt or an output
    // that never came), the tests after it fail at once instead of each
    // waiting for its own time-outs.
    void SetUp() override
    {
        if (!boot_error_.empty()) {
            static bool shown = false;
            if (!shown) {
                shown = true;
                FAIL() << "the board did not come up: " << boot_error_;
            }
            FAIL() << "the board did not come up (see the first test)";
        }
        if (line_lost_)
            FAIL() << "an earlier test lost track of the serial line (see its failure)";
    }

    void TearDown() override
    {
        if (HasFatalFailure())
            line_lost_ = true;
    }

    static board::SerialLine& line() { return machine_->line(); }

    // Waits for termline's banner and prompt; returns the banner.
    static ::testing::AssertionResult banner(int timeout_ms, std::string* text = nullptr)
    {
        std::string before;
        if (!line().expect("board login: ", timeout_ms, &before))
            return ::testing::AssertionFailure() << "no login prompt on the line; the line shows:\n"
                                                 << line().tail() << "\n" << machine_->console_tail();
        if (text)
            *text = without_cr(before);
        return ::testing::AssertionSuccess();
    }

    // At a login prompt: types the name and the password and waits for the
    // shell's prompt.
    static ::testing::AssertionResult log_in(const TestAccount& account)
    {
        if (!line().send(account.name + "\r") || !line().expect("Password: ", seconds(60)))
            return ::testing::AssertionFailure() << "no password prompt:\n" << line().tail();
        if (!line().send(account.password + "\r") || !line().expect(account.prompt, seconds(90)))
            return ::testing::AssertionFailure() << "no shell prompt for " << account.name << ":\n" << line().tail();
        return ::testing::AssertionSuccess();
    }

    // Runs a command in the shell on the line; returns its output (both
    // streams) without carriage returns. The markers are typed in two parts
    // so that the echo of the typed line never matches them.
    static std::string run(const std::string& command, int* status = nullptr, int timeout_ms = seconds(60))
    {
        std::string output, code;
        bool ok = line().send("echo @@BE''GIN; " + command + " 2>&1; echo @@EN''D $?\r") &&
                  line().expect("@@BEGIN\r\n", timeout_ms) && line().expect("@@END ", timeout_ms, &output) &&
                  line().expect("\r\n", timeout_ms, &code);
        if (!ok) {
            line_lost_ = true;
            ADD_FAILURE() << "command `" << command << "` did not finish; the line shows:\n" << line().tail();
        }
        if (status)
            *status = ok ? std::atoi(code.c_str()) : -1;
        return without_cr(output);
    }

    static void log_out() { ASSERT_TRUE(line().send("exit\r")); }

    // logind's sessions as user and terminal, one a line, once no more
    // than `count` are left (or after 20 s): a session ends moments after
    // its last process.
    static std::string sessions_when_at_most(int count)
    {
        const std::string list = "loginctl list-sessions --no-legend";
        return run("i=0; while [ $(" + list + " | wc -l) -gt " + std::to_string(count) +
                   " ] && [ $i -lt 100 ]; do sleep 0.2; i=$((i + 1)); done; " + list + " | awk '{ print $3, $NF }'");
    }

    static std::unique_ptr<Machine> machine_;
    static std::string boot_error_;
    static std::string work_;
    static TestAccount alice_;
    static TestAccount root_;
    static std::string banner_;
    static bool powered_off_;
    static bool line_lost_;
    static std::string alice_session_;  // logind's ID of alice's first session
};

std::unique_ptr<Machine> BoardTest::machine_;
std::string BoardTest::boot_error_;
std::string BoardTest::work_;
TestAccount BoardTest::alice_;
TestAccount BoardTest::root_;
std::string BoardTest::banner_;
bool BoardTest::powered_off_ = false;
bool BoardTest::line_lost_ = false;
std::string BoardTest::alice_session_;

void BoardTest::SetUpTestSuite()
{
    // One board for both suites.
    static bool started = false;
    if (started)
        return;
    started = true;
    const std::string image = env_or("BOARD_IMAGE_DIR", "");
    const std::string input = env_or("BOARD_INPUT_DIR", "");
    work_ = env_or("BOARD_WORK_DIR", "");
    if (image.empty() || input.empty() || work_.empty()) {
        boot_error_ = "BOARD_IMAGE_DIR, BOARD_INPUT_DIR and BOARD_WORK_DIR must be set (tools/board-test sets them)";
        return;
    }
    alice_ = {"alice", random_password(), "$ "};
    root_ = {"root", random_password(), "# "};
    if (alice_.password.empty() || root_.password.empty()) {
        boot_error_ = "cannot read the kernel's random source for the passwords";
        return;
    }

    // The input disk: what tools/board-test prepared, and the accounts,
    // written as the account files' own lines with a real password hash.
    std::error_code ec;
    const std::string staging = work_ + "/input";
    std::filesystem::remove_all(staging, ec);
    std::filesystem::copy(input, staging, std::filesystem::copy_options::recursive, ec);
    if (ec) {
        boot_error_ = "cannot copy " + input + ": " + ec.message();
        return;
    }
    const std::string accounts = staging + "/accounts";
    const bool written =
        tk::make_dirs(accounts) &&
        tk::write_file(accounts + "/passwd",
                       "root:x:0:0:root:/root:/bin/sh\n"
                       "alice:x:1000:1000:Alice:/home/alice:/bin/sh\n") &&
        tk::write_file(accounts + "/shadow",
                       "root:" + tk::crypt_password(root_.password) + ":19000:0:99999:7:::\n" +
                           "alice:" + tk::crypt_password(alice_.password) + ":19000:0:99999:7:::\n",
                       0600) &&
        tk::write_file(accounts + "/group", "alice:x:1000:\n") &&
        tk::write_file(accounts + "/gshadow", "alice:!::\n", 0600);
    if (!written) {
        boot_error_ = "cannot write the account files into " + accounts;
        return;
    }

    board::MachineFiles files;
    files.kernel = image + "/vmlinuz";
    files.initrd = image + "/initrd.gz";
    files.root_image = image + "/root.ext4";
    files.input_disk = work_ + "/input.tar";
    files.output_disk = work_ + "/output.disk";
    files.work_dir = work_;
    std::string error;
    if (!board::make_input_disk(staging, files.input_disk, &error) ||
        !board::make_output_disk(files.output_disk, 64, &error)) {
        boot_error_ = error;
        return;
    }

    machine_ = std::make_unique<Machine>();
    if (!machine_->start(files, &error)) {
        boot_error_ = error;
        return;
    }
    // Booting, installing the package and starting the line.
    auto up = banner(seconds(600), &banner_);
    if (!up)
        boot_error_ = up.message();
}

void BoardTest::TearDownTestSuite()
{
    if (machine_ && machine_->running())
        machine_->kill();
    machine_.reset();
}

TEST_F(BoardTest, TermlineShowsTheBannerOnTheSerialLine)
{
    // /etc/issue of the distribution, with the node name and the line filled in.
    EXPECT_TRUE(contains(banner_, "Debian GNU/Linux")) << banner_;
    EXPECT_TRUE(contains(banner_, " board ttyAMA0")) << banner_;
}

TEST_F(BoardTest, UserLogsInWithNameAndPasswordAndGetsAShell)
{
    ASSERT_TRUE(log_in(alice_));
    EXPECT_EQ(run("id"), "uid=1000(alice) gid=1000(alice) groups=1000(alice)\n");
    EXPECT_EQ(run("tty"), "/dev/ttyAMA0\n");
    EXPECT_EQ(run("echo $TERM"), "linux\n");
    const std::string who = run("who");
    EXPECT_TRUE(who.rfind("alice ", 0) == 0 && contains(who, " ttyAMA0 ")) << who;
    EXPECT_EQ(run("pwd"), "/home/alice\n");
}

// pam_systemd registers the login with logind: a session of the user on the
// line, with the user's runtime directory; the session's processes run in
// its own scope, not in the line's service. A serial line belongs to no
// seat (seats gather virtual consoles and graphical devices), so the
// session has none.
TEST_F(BoardTest, LoginIsALogindSessionOfTheUserOnTheLine)
{
    alice_session_ = run("echo $XDG_SESSION_ID");
    alice_session_.erase(alice_session_.find_last_not_of('\n') + 1);
    ASSERT_FALSE(alice_session_.empty()) << "the session has no XDG_SESSION_ID";
    EXPECT_EQ(run("loginctl list-sessions --no-legend | awk '{ $1 = $1; print }'"),
              alice_session_ + " 1000 alice ttyAMA0\n");
    EXPECT_EQ(run("loginctl show-session " + alice_session_ + " -p Name -p TTY -p Class -p Type -p State | sort"),
              "Class=user\nName=alice\nState=active\nTTY=ttyAMA0\nType=tty\n");
    EXPECT_EQ(run("echo $XDG_RUNTIME_DIR; stat -c '%U %G %a' \"$XDG_RUNTIME_DIR\""),
              "/run/user/1000\nalice alice 700\n");
    EXPECT_EQ(run("cat /proc/self/cgroup"),
              "0::/user.slice/user-1000.slice/session-" + alice_session_ + ".scope\n");
    // A job the user leaves behind, for LeftoverJobOfALoggedOutUserIsLogindsNotTheLines.
    int status = -1;
    run("nohup sleep 86400 >/dev/null 2>&1 &", &status);
    EXPECT_EQ(status, 0);
}

TEST_F(BoardTest, DispgateIsSetUserIdRootAndRefusesTheSerialLineUnderTheConsolePolicy)
{
    EXPECT_EQ(run("stat -c '%A %U %G' /usr/bin/Dispgate"), "-rwsr-xr-x root root\n");
    EXPECT_EQ(run("grep -v '^#' /etc/X11/Dispgate.config | grep ."), "allowed_users = console\n");

    int status = 0;
    EXPECT_EQ(run("Dispgate :1 -nolisten tcp", &status),
              "X: user not authorized to run the X server, aborting.\n");
    EXPECT_EQ(status, 1);

    // A refused user may still ask the server for its version, with the
    // user's own identity and working directory.
    EXPECT_EQ(run("Dispgate -version", &status),
              "stand-in X server: real uid 1000, effective uid 1000, directory /home/alice, arguments: "
              "[Dispgate] [-version]\n");
    EXPECT_EQ(status, 0);
}

TEST_F(BoardTest, LinkscribeRunsWithExactlyItsFourCapabilities)
{
    std::string pid = run("pidof linkscribe");
    pid.erase(pid.find_last_not_of('\n') + 1);
    ASSERT_TRUE(!pid.empty() && pid != "0") << "linkscribe is not running";
    const std::string status = run("grep -E '^(Name|Cap[A-Za-z]+):' /proc/" + pid + "/status");
    // CAP_NET_BIND_SERVICE (10), CAP_NET_ADMIN (12), CAP_NET_RAW (13) and
    // CAP_IPC_LOCK (14): bits 0x7400. The bounding set is empty.
    EXPECT_EQ(status,
              "Name:\tlinkscribe\n"
              "CapInh:\t0000000000000000\n"
              "CapPrm:\t0000000000007400\n"
              "CapEff:\t0000000000007400\n"
              "CapBnd:\t0000000000000000\n"
              "CapAmb:\t0000000000000000\n");
}

TEST_F(BoardTest, ModuleIsInstalledWhereThePackagePutsIt)
{
    const std::string path = "/usr/lib/zandle/modules/input_bindings/module.so";
    EXPECT_EQ(run("dpkg -S " + path), "consolelayer: " + path + "\n");
    // An ELF shared object for 32-bit ARM: class 1, type 3 (ET_DYN), machine 40.
    EXPECT_EQ(run("od -An -tu1 -j4 -N1 " + path + " | tr -d ' '"), "1\n");
    EXPECT_EQ(run("od -An -tu2 -j16 -N4 " + path + " | tr -s ' '"), " 3 40\n");
}

TEST_F(BoardTest, LogoutBringsTheBannerBack)
{
    log_out();
    // systemd starts termline again for the next login.
    std::string again;
    ASSERT_TRUE(banner(seconds(120), &again));
    EXPECT_TRUE(contains(again, " board ttyAMA0")) << again;
}

TEST_F(BoardTest, ThreeWrongPasswordsEndWithAFreshPrompt)
{
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        ASSERT_TRUE(line().send("alice\r") && line().expect("Password: ", seconds(60))) << line().tail();
        ASSERT_TRUE(line().send("not-" + alice_.password + "\r"));
        if (attempt < 3) {
            // login asks for the name again itself.
            ASSERT_TRUE(line().expect("Login incorrect", seconds(60))) << line().tail();
            ASSERT_TRUE(line().expect("board login: ", seconds(30))) << line().tail();
        }
    }
    // pam_unix answers the third failure for one name with "too many tries".
    ASSERT_TRUE(line().expect("Maximum number of tries exceeded (3)", seconds(60))) << line().tail();
    std::string again;
    ASSERT_TRUE(banner(seconds(120), &again));
    EXPECT_TRUE(contains(again, " board ttyAMA0")) << again;
}

TEST_F(BoardTest, ImageHoldsNoOtherLoginProgramOrLineOpener)
{
    ASSERT_TRUE(log_in(root_));
    // Every executable named like a login program, a line opener or a
    // multi-call binary that carries them. systemd's getty generator only
    // writes unit links for the masked units below.
    EXPECT_EQ(run("find / -xdev -type f -perm /111 \\( -name login -o -name '*getty*' -o -name sulogin "
                  "-o -name busybox -o -name toybox -o -name su -o -name runuser \\) | sort"),
              "/usr/bin/login\n/usr/lib/systemd/system-generators/systemd-getty-generator\n");
    EXPECT_EQ(run("dpkg -L consolelayer | grep -x /bin/login"), "/bin/login\n");
    EXPECT_EQ(run("dpkg-query -W -f '${Package}\\n' | grep -E '^(login|util-linux|busybox.*|toybox|.*getty.*)$'"),
              "");
    EXPECT_EQ(run("systemctl is-enabled serial-getty@ttyAMA0.service getty@tty1.service console-getty.service"),
              "masked\nmasked\nmasked\n");
    EXPECT_EQ(run("systemctl is-active termline@ttyAMA0.service"), "active\n");
}

// The image keeps the distribution's logind policy: a user's processes
// outlive the logout (KillUserProcesses=no). The job alice left runs on in
// her session's scope, which logind keeps as closing until it ends; the
// line's service holds none of it.
TEST_F(BoardTest, LeftoverJobOfALoggedOutUserIsLogindsNotTheLines)
{
    ASSERT_FALSE(alice_session_.empty()) << "alice's session was not seen";
    std::string pid = run("pidof sleep");
    pid.erase(pid.find_last_not_of('\n') + 1);
    ASSERT_FALSE(pid.empty()) << "the job alice left is gone";
    EXPECT_EQ(run("cat /proc/" + pid + "/cgroup"),
              "0::/user.slice/user-1000.slice/session-" + alice_session_ + ".scope\n");
    EXPECT_EQ(run("loginctl show-session " + alice_session_ + " -p State --value"), "closing\n");
    // Once the job ends, so does the session.
    int status = -1;
    run("kill " + pid, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(sessions_when_at_most(1), "root ttyAMA0\n");
}

// The trace service runs under an identity of its own, with no way to
// write the system's files, and sees neither homes nor the system's /tmp.
// Its view of the tree is read through its root directory in /proc.
TEST_F(BoardTest, LinkscribeRunsUnprivilegedInAReadOnlyTree)
{
    std::string pid = run("pidof linkscribe");
    pid.erase(pid.find_last_not_of('\n') + 1);
    ASSERT_TRUE(!pid.empty() && pid != "0") << "linkscribe is not running";
    const std::string uid = run("awk '/^Uid:/ { print $2 }' /proc/" + pid + "/status");
    EXPECT_TRUE(uid != "0\n" && !uid.empty()) << uid;
    EXPECT_EQ(run("grep -E '^(NoNewPrivs|Seccomp):' /proc/" + pid + "/status"), "NoNewPrivs:\t1\nSeccomp:\t2\n");

    const std::string root = "/proc/" + pid + "/root";
    int status = -1;
    for (const char* dir : {"/etc", "/usr/sbin", "/var/log", "/run", "/run/lock", "/dev/shm"}) {
        SCOPED_TRACE(dir);
        const std::string probe = root + dir + "/board-probe";
        EXPECT_EQ(run("touch " + probe, &status), "touch: cannot touch '" + probe + "': Read-only file system\n");
        EXPECT_EQ(status, 1);
    }
    EXPECT_EQ(run("ls -A /home; ls -A " + root + "/home"), "alice\n");
    EXPECT_EQ(run("touch /tmp/board-probe; ls -A " + root + "/tmp; rm /tmp/board-probe"), "");
}

// The board's setup installed a stand-in owner of the login program, which
// it ships as /usr/bin/login as the distribution's newer releases do, and of
// the two manual pages; then the package over it, purged it, installed it
// again and installed the stand-in again. On this merged-/usr system both
// names of the program are one file: ours while the package is installed,
// the stand-in's once it is gone, and the stand-in's files always where
// dpkg's database says they are.
TEST_F(BoardTest, PackageInstallsOverAnotherOwnerOfLoginAndGivesItsFilesBack)
{
    const std::string diverted =
        "diversion of /bin/login to /bin/login.distrib by consolelayer\n"
        "diversion of /usr/bin/login to /usr/bin/login.usr.distrib by consolelayer\n"
        "diversion of /usr/share/man/man1/login.1.gz to /usr/share/man/man1/login.distrib.1.gz by consolelayer\n"
        "diversion of /usr/share/man/man5/login.defs.5.gz to /usr/share/man/man5/login.defs.distrib.5.gz by "
        "consolelayer\n"
        "/bin/login: a program\n"
        "/usr/bin/login: a program\n"
        "/usr/bin/login.usr.distrib present\n"
        "/usr/share/man/man1/login.distrib.1.gz present\n"
        "/usr/share/man/man5/login.defs.distrib.5.gz present\n";
    std::string expected = "== installed\n";
    expected.append(diverted)
        .append("== purged\n/bin/login: echo \"stand-in login\"\n/usr/bin/login: echo \"stand-in login\"\n")
        .append("== installed again\n")
        .append(diverted)
        .append("== stand-in installed again\n")
        .append(diverted);
    EXPECT_EQ(run("cat /run/board-divert"), expected);
    EXPECT_EQ(run("/usr/bin/login.usr.distrib; zcat /usr/share/man/man1/login.distrib.1.gz"),
              "stand-in login\nstand-in login(1)\n");
}

// The footprint of the installed login and termline on the device, each
// against its floor built for armhf the same way, in a private root of the
// benchmark's own (doc/performance.md). A benchmark, not a timed test: the
// figures are printed and nothing but the run itself is judged. One pair
// unless BOARD_FOOTPRINT_PAIRS asks for more.
TEST_F(BoardTest, FootprintBenchmarkRunsOnTheDevice)
{
    const std::string dir = "/run/board-input/footprint";
    int status = -1;
    run("test -x " + dir + "/footprint_benchmark", &status);
    if (status != 0)
        GTEST_SKIP() << "the input disk holds no armhf footprint benchmark";
    const int pairs = std::max(1, std::atoi(env_or("BOARD_FOOTPRINT_PAIRS", "1").c_str()));
    const std::string output =
        run(dir + "/footprint_benchmark --pairs " + std::to_string(pairs) +
                " --login /bin/login --termline /sbin/termline --bare-login " + dir + "/bare_login --idle-prompt " +
                dir + "/idle_prompt --shell " + dir + "/bench_shell --nosleep " + dir +
                "/libnosleep.so --pam-service /etc/pam.d/login --login-defs /etc/login.defs",
            &status, seconds(120 + 90.0 * pairs));
    std::printf("%s", output.c_str());
    EXPECT_EQ(status, 0) << output;
}

TEST_F(BoardTest, RootStopsTheTraceServiceAndAllowsEveryUserTheServer)
{
    int status = -1;
    run("systemctl stop linkscribe.service", &status);
    EXPECT_EQ(status, 0);
    run("sed -i 's/^allowed_users = console$/allowed_users = anybody/' /etc/X11/Dispgate.config", &status);
    EXPECT_EQ(run("grep -v '^#' /etc/X11/Dispgate.config | grep ."), "allowed_users = anybody\n");
    log_out();
    ASSERT_TRUE(banner(seconds(120)));
}

TEST_F(BoardTest, DispgateStartsTheServerForAnOrdinaryUserWhenThePolicyAllows)
{
    ASSERT_TRUE(log_in(alice_));
    int status = -1;
    EXPECT_EQ(run("Dispgate :1 vt7 -nolisten tcp", &status),
              "stand-in X server: real uid 1000, effective uid 0, directory /etc/X11, arguments: "
              "[Dispgate] [:1] [vt7] [-nolisten] [tcp]\n");
    EXPECT_EQ(status, 0);
    // An alternative configuration costs the root privileges.
    EXPECT_EQ(run("Dispgate :1 -config other.conf", &status),
              "stand-in X server: real uid 1000, effective uid 1000, directory /etc/X11, arguments: "
              "[Dispgate] [:1] [-config] [other.conf]\n");
    EXPECT_EQ(run("stat -c '%a %U %G' /tmp/.X11-unix"), "1777 root root\n");
    log_out();
    ASSERT_TRUE(banner(seconds(120)));
}

// alice left nothing behind this time: her session ended with her logout.
TEST_F(BoardTest, SessionIsGoneAfterLogout)
{
    ASSERT_TRUE(log_in(root_));
    EXPECT_EQ(sessions_when_at_most(1), "root ttyAMA0\n");
}

// In the root session of the test before.
TEST_F(BoardTest, PowersOffAndHandsBackItsRecords)
{
    ASSERT_TRUE(line().send("systemctl poweroff\r"));
    tk::ExitStatus off = machine_->wait_off(seconds(180));
    ASSERT_TRUE(off.exited && off.code == 0) << "qemu: " << tk::describe(off) << "\n" << machine_->console_tail();
    std::string error;
    ASSERT_TRUE(board::unpack_output_disk(work_ + "/output.disk", work_ + "/output", &error)) << error;
    powered_off_ = true;
}

class BoardRecordsTest : public BoardTest {
protected:
    void SetUp() override
    {
        if (!powered_off_)
            FAIL() << "the board did not power off and hand back its records (see the failures before)";
    }
};

std::vector<std::string> messages_of(const std::vector<board::JournalEntry>& journal, const std::string& identifier)
{
    std::vector<std::string> messages;
    for (const auto& entry : journal)
        if (entry["SYSLOG_IDENTIFIER"] == identifier)
            messages.push_back(entry["MESSAGE"]);
    return messages;
}

TEST_F(BoardRecordsTest, JournalHoldsTheLoginFailuresAndTheTraceServiceLines)
{
    auto data = tk::read_file(work_ + "/output/journal.export");
    ASSERT_TRUE(data) << "no journal on the output disk";
    auto journal = board::parse_journal_export(*data);
    ASSERT_FALSE(journal.empty());

    auto login = messages_of(journal, "login");
    std::vector<std::string> failures;
    for (const auto& m : login)
        if (contains(m, "FAILED LOGIN") || contains(m, "TOO MANY LOGIN TRIES"))
            failures.push_back(m);
    EXPECT_EQ(failures, (std::vector<std::string>{
                            "FAILED LOGIN (1) on '/dev/ttyAMA0' FOR 'alice', Authentication failure",
                            "FAILED LOGIN (2) on '/dev/ttyAMA0' FOR 'alice', Authentication failure",
                            "TOO MANY LOGIN TRIES (3) on '/dev/ttyAMA0' FOR 'alice'",
                        }));
    EXPECT_EQ(std::count(login.begin(), login.end(), "ROOT LOGIN  on '/dev/ttyAMA0'"), 2);

    auto linkscribe = messages_of(journal, "linkscribe");
    EXPECT_EQ(linkscribe, (std::vector<std::string>{"HCI trace deamon 4.70", "Exit"}));

    auto setup = messages_of(journal, "board-input");
    bool installed = false;
    for (const auto& m : setup)
        installed = installed || contains(m, "Setting up consolelayer");
    EXPECT_TRUE(installed) << "dpkg -i did not set the package up";
}

TEST_F(BoardRecordsTest, WtmpAndUtmpHoldTheSessionsOfTheLine)
{
    auto wtmp = tk::read_utmp_file(work_ + "/output/wtmp");
    ASSERT_FALSE(wtmp.empty()) << "no wtmp on the output disk";
    EXPECT_EQ(wtmp.front().ut_type, BOOT_TIME);

    // Every start of the line: systemd's INIT_PROCESS entry, then termline's
    // LOGIN_PROCESS entry from the same process, keeping systemd's id.
    std::string id;
    int starts = 0;
    for (size_t i = 0; i < wtmp.size(); ++i) {
        const utmp& u = wtmp[i];
        if (u.ut_type != INIT_PROCESS || tk::field(u.ut_line) != "ttyAMA0")
            continue;
        ++starts;
        id = tk::field(u.ut_id);
        ASSERT_LT(i + 1, wtmp.size());
        const utmp& next = wtmp[i + 1];
        EXPECT_EQ(next.ut_type, LOGIN_PROCESS) << "start " << starts;
        EXPECT_EQ(next.ut_pid, u.ut_pid) << "start " << starts;
        EXPECT_EQ(tk::field(next.ut_id), id) << "start " << starts;
        EXPECT_EQ(tk::field(next.ut_user), "LOGIN") << "start " << starts;
    }
    // The first line, its three sessions after logouts and the failed
    // attempts, and the session that powered the board off.
    EXPECT_EQ(starts, 5);
    EXPECT_EQ(id, "AMA0");

    // Every session: login's USER_PROCESS entry right after termline's
    // LOGIN_PROCESS entry, with the same id (so it replaced that entry in
    // utmp) and the same line.
    std::vector<std::string> sessions;
    for (size_t i = 1; i < wtmp.size(); ++i) {
        const utmp& u = wtmp[i];
        if (u.ut_type != USER_PROCESS)
            continue;
        const std::string user = tk::field(u.ut_user);
        sessions.push_back(user);
        const utmp& before = wtmp[i - 1];
        EXPECT_EQ(before.ut_type, LOGIN_PROCESS) << user;
        EXPECT_EQ(tk::field(u.ut_line), "ttyAMA0") << user;
        EXPECT_EQ(tk::field(u.ut_id), tk::field(before.ut_id)) << user;
        EXPECT_EQ(tk::field(u.ut_host), "") << user;
        EXPECT_GE(u.ut_tv.tv_sec, before.ut_tv.tv_sec) << user;
    }
    EXPECT_EQ(sessions, (std::vector<std::string>{"alice", "root", "alice", "root"}));

    // Every session has its logout: the next record of the line after the
    // login is login's DEAD_PROCESS record with the session's process ID
    // and no user, whether the user logged out or the board powered off
    // (systemd stopping the line) - and no second one from systemd.
    int logouts = 0;
    for (size_t i = 1; i < wtmp.size(); ++i) {
        const utmp& u = wtmp[i];
        if (u.ut_type != USER_PROCESS)
            continue;
        const std::string session = tk::field(u.ut_user) + " (record " + std::to_string(i) + ")";
        const utmp* next = nullptr;
        for (size_t j = i + 1; j < wtmp.size() && next == nullptr; ++j)
            if (tk::field(wtmp[j].ut_line) == "ttyAMA0")
                next = &wtmp[j];
        ASSERT_NE(next, nullptr) << "no record of the line after the login of " << session;
        EXPECT_EQ(next->ut_type, DEAD_PROCESS) << session;
        EXPECT_EQ(next->ut_pid, u.ut_pid) << session;
        EXPECT_EQ(tk::field(next->ut_id), tk::field(u.ut_id)) << session;
        EXPECT_EQ(tk::field(next->ut_user), "") << session;
        EXPECT_GE(next->ut_tv.tv_sec, u.ut_tv.tv_sec) << session;
        logouts += next->ut_type == DEAD_PROCESS;
        int dead_records = 0;
        for (const utmp& w : wtmp)
            dead_records += w.ut_type == DEAD_PROCESS && w.ut_pid == u.ut_pid;
        EXPECT_EQ(dead_records, 1) << session;
    }
    EXPECT_EQ(logouts, 4);

    // utmp keeps one entry for the line, replaced at each step; after the
    // last logout nobody is logged in.
    auto utmp_records = tk::read_utmp_file(work_ + "/output/utmp");
    ASSERT_FALSE(utmp_records.empty()) << "no utmp on the output disk";
    int line_entries = 0;
    for (const auto& u : utmp_records) {
        line_entries += tk::field(u.ut_line) == "ttyAMA0";
        EXPECT_NE(u.ut_type, USER_PROCESS) << tk::field(u.ut_user) << " still logged in on " << tk::field(u.ut_line);
    }
    EXPECT_EQ(line_entries, 1);
}

}  // namespace
