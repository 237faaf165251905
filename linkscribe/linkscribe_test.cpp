// The daemon as it runs: started from the built program inside the
// sandbox, its log lines read from the sandbox's /dev/log.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testkit.h"

namespace {

const char kStartMessage[] = "HCI trace deamon 4.70";
// CAP_NET_BIND_SERVICE (10), CAP_NET_ADMIN (12), CAP_NET_RAW (13), CAP_IPC_LOCK (14).
const unsigned long long kKeptCapabilities = (1ULL << 10) | (1ULL << 12) | (1ULL << 13) | (1ULL << 14);

// The daemon with its standard error on a pipe the test reads.
struct Started {
    tk::Process process;
    tk::Fd err;
};

Started start(const std::vector<std::string>& args, std::optional<uid_t> uid = std::nullopt)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    tk::SpawnOptions o;
    o.argv = {tk::built_program("linkscribe")};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.stderr_fd = fds[1];
    if (uid) {
        o.uid = *uid;
        o.gid = *uid;
    }
    Started s{tk::spawn(o), tk::Fd(fds[0])};
    close(fds[1]);
    return s;
}

// This process's environment with sanitizer leak checks switched off.
std::vector<std::string> environment_without_leak_checks()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
            env.emplace_back(*e);
    env.emplace_back("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
    return env;
}

long now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Everything written to `fd` until every writer has closed it.
std::string read_to_end(int fd, int timeout_ms = 5000)
{
    std::string out;
    long deadline = now_ms() + timeout_ms;
    for (;;) {
        long left = deadline - now_ms();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            return out;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return out;
        out.append(buf, static_cast<size_t>(n));
    }
}

std::optional<tk::LogLine> wait_line(tk::SyslogCapture& log, const std::string& message)
{
    if (!log.wait_for(message))
        return std::nullopt;
    for (const auto& l : log.lines())
        if (l.message == message)
            return l;
    return std::nullopt;
}

std::string link_target(const std::string& path)
{
    char buf[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

// One field of /proc/<pid>/status, as its text.
std::string status_field(pid_t pid, const std::string& name)
{
    auto text = tk::read_file("/proc/" + std::to_string(pid) + "/status");
    std::istringstream in(text.value_or(""));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + ":", 0) == 0) {
            size_t v = line.find_first_not_of(" \t", name.size() + 1);
            return v == std::string::npos ? "" : line.substr(v);
        }
    return "";
}

// A hexadecimal bit set of /proc/<pid>/status (capabilities, signal masks).
std::optional<unsigned long long> bit_set(pid_t pid, const std::string& name)
{
    std::string text = status_field(pid, name);
    if (text.empty())
        return std::nullopt;
    return std::strtoull(text.c_str(), nullptr, 16);
}

unsigned long long signal_bit(int sig)
{
    return 1ULL << (sig - 1);
}

// Waits until the daemon has its signal handling in place: nothing blocked,
// SIGPIPE ignored, the stop and debug signals caught.
bool wait_handlers_installed(pid_t pid, int timeout_ms = 5000)
{
    const unsigned long long caught = signal_bit(SIGTERM) | signal_bit(SIGINT) | signal_bit(SIGUSR2);
    long deadline = now_ms() + timeout_ms;
    do {
        auto blocked = bit_set(pid, "SigBlk");
        auto ignored = bit_set(pid, "SigIgn");
        auto handled = bit_set(pid, "SigCgt");
        if (blocked && ignored && handled && *blocked == 0 && (*ignored & signal_bit(SIGPIPE)) &&
            (*handled & caught) == caught)
            return true;
        usleep(1000);
    } while (now_ms() < deadline);
    return false;
}

bool exited_with(const tk::ExitStatus& s, int code)
{
    return s.exited && s.code == code;
}

TEST(LinkscribeTest, ForegroundRunLogsStartAndStopsOnSignal)
{
    TK_REQUIRE_ROOT();
    struct Case {
        std::vector<std::string> args;
        int stop;
        std::vector<std::pair<int, std::string>> before_loop;  // severity, message
        // Signals that may neither end the daemon nor log a line. SIGUSR2 is
        // sent only once the last line before the loop is out: earlier, a
        // toggle would rightly change what that start-up logs.
        std::vector<int> harmless;
    };
    const std::vector<std::pair<int, std::string>> plain = {{LOG_INFO, kStartMessage}};
    const std::vector<std::pair<int, std::string>> debug = {{LOG_INFO, kStartMessage},
                                                            {LOG_INFO, "Enabling debug information"},
                                                            {LOG_DEBUG, "Entering main loop"}};
    const Case cases[] = {
        {{"-n"}, SIGTERM, plain, {SIGPIPE, SIGPIPE}},
        {{"--nodaemon"}, SIGINT, plain, {SIGPIPE}},
        {{"-n", "-d"}, SIGTERM, debug, {SIGPIPE, SIGUSR2, SIGUSR2, SIGUSR2, SIGPIPE}},
        {{"--debug", "--nodaemon"}, SIGINT, debug, {SIGUSR2, SIGPIPE, SIGUSR2}},
    };
    tk::in_sandbox([&](tk::Sandbox& sb) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.args));
            sb.syslog().clear();
            Started d = start(c.args);
            ASSERT_TRUE(sb.syslog().wait_for(c.before_loop.back().second));
            ASSERT_TRUE(wait_handlers_installed(d.process.pid()));

            for (int sig : c.harmless)
                d.process.signal(sig);
            usleep(200 * 1000);
            ASSERT_TRUE(d.process.running());

            d.process.signal(c.stop);
            tk::ExitStatus s = d.process.wait(5000);
            EXPECT_TRUE(exited_with(s, 0)) << tk::describe(s);

            auto expected = c.before_loop;
            expected.emplace_back(LOG_INFO, "Exit");
            ASSERT_TRUE(sb.syslog().wait_for("Exit"));
            const auto& lines = sb.syslog().lines();
            ASSERT_EQ(lines.size(), expected.size());
            for (size_t i = 0; i < lines.size(); ++i) {
                EXPECT_EQ(lines[i].message, expected[i].second);
                EXPECT_EQ(lines[i].severity, expected[i].first) << lines[i].message;
                EXPECT_EQ(lines[i].facility, LOG_DAEMON);
                EXPECT_EQ(lines[i].ident, "linkscribe");
                EXPECT_EQ(lines[i].pid, d.process.pid());
            }

            // In the foreground every line is copied to standard error.
            std::string err = read_to_end(d.err.get());
            for (const auto& [severity, message] : expected)
                EXPECT_NE(err.find(message + "\n"), std::string::npos) << message << " in " << err;
        }
    });
}

TEST(LinkscribeTest, DetachesAndRunsWithOnlyItsCapabilities)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox& sb) {
        Started started = start({});
        tk::ExitStatus first = started.process.wait(5000);
        EXPECT_TRUE(exited_with(first, 0)) << tk::describe(first);
        // The detached daemon holds no copy of the caller's standard error.
        EXPECT_EQ(read_to_end(started.err.get()), "");

        auto line = wait_line(sb.syslog(), kStartMessage);
        ASSERT_TRUE(line);
        pid_t pid = line->pid;
        ASSERT_GT(pid, 0);
        EXPECT_NE(pid, started.process.pid());
        EXPECT_EQ(line->severity, LOG_INFO);
        EXPECT_EQ(line->facility, LOG_DAEMON);
        // Orphaned by its starter, the daemon is now a child of this PID 1.
        tk::Process daemon(pid);

        std::string proc = "/proc/" + std::to_string(pid);
        EXPECT_EQ(link_target(proc + "/cwd"), "/");
        for (int fd : {0, 1, 2})
            EXPECT_EQ(link_target(proc + "/fd/" + std::to_string(fd)), "/dev/null") << "fd " << fd;
        EXPECT_EQ(status_field(pid, "Umask"), "0077");
        EXPECT_EQ(bit_set(pid, "CapEff"), kKeptCapabilities);
        EXPECT_EQ(bit_set(pid, "CapPrm"), kKeptCapabilities);
        EXPECT_EQ(bit_set(pid, "CapInh"), 0u);
        EXPECT_EQ(bit_set(pid, "CapBnd"), 0u);

        daemon.signal(SIGTERM);
        tk::ExitStatus s = daemon.wait(5000);
        EXPECT_TRUE(exited_with(s, 0)) << tk::describe(s);
        auto exit_line = wait_line(sb.syslog(), "Exit");
        ASSERT_TRUE(exit_line);
        EXPECT_EQ(exit_line->pid, pid);
    });
}

TEST(LinkscribeTest, UnknownOptionIsRefusedBeforeAnythingIsLogged)
{
    TK_REQUIRE_ROOT();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"-x"}, "Unknown option -x\n"},
        {{"-n", "--bogus"}, "Unknown option --bogus\n"},
    };
    tk::in_sandbox([&](tk::Sandbox& sb) {
        for (const auto& c : cases) {
            tk::SpawnOptions o;
            o.argv = {tk::built_program("linkscribe")};
            o.argv.insert(o.argv.end(), c.args.begin(), c.args.end());
            tk::RunResult r = tk::run(o);
            EXPECT_TRUE(exited_with(r.status, 1)) << tk::describe(r.status);
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(sb.syslog().lines().size(), 0u);
    });
}

TEST(LinkscribeTest, DetachFailureIsReportedWithStatus1)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox& sb) {
        // An account allowed no second process cannot fork to detach. The
        // uid is one no other test runs processes under.
        const uid_t uid = 64123;
        tk::SpawnOptions o;
        o.argv = {tk::built_program("linkscribe")};
        o.uid = uid;
        o.gid = uid;
        // A leak checker in a sanitizer build needs a process of its own at
        // exit, which the limit forbids.
        o.env = environment_without_leak_checks();
        o.in_child = [] {
            rlimit one{1, 1};
            setrlimit(RLIMIT_NPROC, &one);
        };
        tk::RunResult r = tk::run(o);
        EXPECT_TRUE(exited_with(r.status, 1)) << tk::describe(r.status);
        EXPECT_EQ(r.err, std::string("Can't start daemon: ") + strerror(EAGAIN) + "\n");
        // The capability library reports on its own (user facility) that an
        // unprivileged process may not clear its bounding set; the daemon
        // itself has logged nothing yet.
        for (const auto& l : sb.syslog().lines())
            EXPECT_NE(l.facility, LOG_DAEMON) << l.raw;
    });
}

TEST(LinkscribeTest, StopSignalAtAnyMomentAfterTheStartMessageEndsCleanly)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox& sb) {
        // Signals sent as soon as the start message is seen land between
        // the message and the running loop; later ones land in the loop.
        for (int round = 0; round < 100; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            sb.syslog().clear();
            Started d = start({"-n"});
            ASSERT_TRUE(sb.syslog().wait_for(kStartMessage));
            int delay_us = (round % 10) * 20;
            if (delay_us)
                usleep(delay_us);
            d.process.signal(SIGTERM);
            tk::ExitStatus s = d.process.wait(5000);
            ASSERT_TRUE(exited_with(s, 0)) << tk::describe(s);
            ASSERT_TRUE(sb.syslog().wait_for("Exit"));
        }
    });
}

TEST(LinkscribeTest, UnprivilegedStartGoesOnWithoutCapabilities)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox& sb) {
        Started d = start({"-n"}, 65534);
        ASSERT_TRUE(sb.syslog().wait_for(kStartMessage));
        EXPECT_EQ(bit_set(d.process.pid(), "CapEff"), 0u);
        d.process.signal(SIGTERM);
        tk::ExitStatus s = d.process.wait(5000);
        EXPECT_TRUE(exited_with(s, 0)) << tk::describe(s);
        EXPECT_TRUE(sb.syslog().wait_for("Exit"));
    });
}

}  // namespace
