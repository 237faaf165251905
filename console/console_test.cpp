// The README's main-job command, run the way a person would, in its
// non-interactive form: the whole chain on a throw-away device.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "containment.h"
#include "memory_limit.h"
#include "testkit.h"

#ifndef SOURCE_DIR
#error "SOURCE_DIR must name the source tree"
#endif
#ifndef BUILD_DIR
#error "BUILD_DIR must name the build tree"
#endif

namespace {

tk::RunResult run_console(const std::vector<std::string>& args)
{
    tk::SpawnOptions o;
    o.argv = {std::string(SOURCE_DIR) + "/tools/console", "--no-build"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("CONSOLE_BUILD_DIR=", 0) != 0)
            env.emplace_back(*e);
    env.emplace_back("CONSOLE_BUILD_DIR=" BUILD_DIR);
    o.env = env;
    return tk::run(o, "", 60000);
}

TEST(Console, DemoLogsInRunsTheCommandAndLeavesNothing)
{
    TK_REQUIRE_ROOT();
    auto r = run_console({"--demo", "--command", "echo chain-$((6*7)); who; echo \"TERM=$TERM\""});
    ASSERT_TRUE(r.status.exited && r.status.code == 0)
        << tk::describe(r.status) << "\nout:\n" << r.out << "\nerr:\n" << r.err;
    const std::string& out = r.out;
    auto at = [&](const std::string& text) { return out.find(text); };
    // The account is told before the banner; then banner, prompts, the
    // command's output on the line, the user in utmp on the pty line.
    ASSERT_NE(at("Log in as \"demo\" with the password \""), std::string::npos) << out;
    ASSERT_NE(at("Console layer demo on device ("), std::string::npos) << out;
    EXPECT_LT(at("password \""), at("Console layer demo on device"));
    EXPECT_NE(at("), line pts/0"), std::string::npos) << out;
    EXPECT_NE(at("device login: demo"), std::string::npos) << out;
    EXPECT_NE(at("Password: "), std::string::npos) << out;
    EXPECT_NE(at("\r\nchain-42\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("demo     pts/0"), std::string::npos) << "who lists the login\n" << out;
    EXPECT_NE(at("TERM=vt100"), std::string::npos) << out;
    // The shipped PAM service opened and closed the session.
    EXPECT_NE(at("session opened for user demo"), std::string::npos) << out;
    EXPECT_NE(at("session closed for user demo"), std::string::npos) << out;
    EXPECT_NE(::access("/home/demo", F_OK), 0) << "the demo home leaked onto the machine";
}

// Anybody inside the device may write to its /dev/log: a line that is not
// in the form syslog(3) sends, or that carries terminal escapes, must
// neither end the console nor reach the caller's terminal raw.
TEST(Console, DeviceLogSurvivesAnyDatagramAndShowsItEscaped)
{
    TK_REQUIRE_ROOT();
    const std::string send =
        "perl -MSocket -e 'socket(my $s, AF_UNIX, SOCK_DGRAM, 0) or die; "
        "for (\"<x>junk\", \"<99999999999>\", \"\", \"<13>Jan  1 00:00:00 probe[x]: \\e]0;owned\\a\\e[2J end\") "
        "{ defined send($s, $_, 0, pack_sockaddr_un(\"/dev/log\")) or die } print \"sent\\n\"'";
    auto r = run_console({"--demo", "--command", send});
    ASSERT_TRUE(r.status.exited && r.status.code == 0)
        << tk::describe(r.status) << "\nout:\n" << r.out << "\nerr:\n" << r.err;
    EXPECT_NE(r.out.find("\r\nsent\r\n"), std::string::npos) << r.out;
    size_t log = r.out.find("--- system log of the device ---\n");
    ASSERT_NE(log, std::string::npos) << r.out;
    const std::string shown = r.out.substr(log);
    EXPECT_NE(shown.find("\n<x>junk\n<99999999999>\n\nprobe[x]: \\x1b]0;owned\\x07\\x1b[2J end\n"), std::string::npos)
        << shown;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << "a terminal escape reached the caller raw";
    // The lines after the junk are still read and shown.
    EXPECT_NE(shown.find("session closed for user demo"), std::string::npos) << shown;
}

// Mount points of the machine whose trees are not walked: kernel and
// pseudo file systems, and read-only mounts (nothing can be written there).
std::set<std::string> unwritable_mounts()
{
    static const std::set<std::string> pseudo = {
        "proc",     "sysfs",  "cgroup", "cgroup2",   "devpts",     "securityfs", "debugfs",  "tracefs",
        "bpf",      "pstore", "mqueue", "configfs",  "fusectl",    "binfmt_misc", "autofs",  "hugetlbfs",
        "efivarfs", "nsfs",   "rpc_pipefs", "selinuxfs"};
    std::set<std::string> out = {"/proc", "/sys"};
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    while (std::getline(info, line)) {
        // id parent major:minor root mount-point options [fields] - type source super-options
        std::istringstream in(line);
        std::string id, parent, dev, root, point, options, word, type;
        in >> id >> parent >> dev >> root >> point >> options;
        while (in >> word && word != "-") {
        }
        in >> type;
        const bool read_only = ("," + options + ",").find(",ro,") != std::string::npos;
        if (read_only || pseudo.count(type) != 0)
            out.insert(point);
    }
    return out;
}

// Every directory of the machine that anybody may write to.
std::vector<std::string> world_writable_directories()
{
    const std::set<std::string> skip = unwritable_mounts();
    std::vector<std::string> found;
    std::function<void(const std::string&)> walk = [&](const std::string& dir) {
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        DIR* d = ::fdopendir(fd);
        if (d == nullptr) {
            ::close(fd);
            return;
        }
        std::vector<std::string> subdirs;
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat st{};
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
                continue;
            const std::string path = (dir == "/" ? "" : dir) + "/" + name;
            if (skip.count(path) != 0)
                continue;
            if ((st.st_mode & S_IWOTH) != 0)
                found.push_back(path);
            subdirs.push_back(path);
        }
        ::closedir(d);
        for (const auto& sub : subdirs)
            walk(sub);
    };
    walk("/");
    return found;
}

// The device as the console sets it up, for a body run as its PID 1.
console::DeviceSetup test_device()
{
    console::DeviceSetup setup;
    setup.sources = {BUILD_DIR "/bin", SOURCE_DIR "/dist"};
    setup.account.password = console::random_password();
    std::string error;
    EXPECT_TRUE(console::choose_id_range(setup.ids, error)) << error;
    return setup;
}

struct DeviceRun {
    bool exited_cleanly = false;  // set up, and the body ran to its end
    std::string report;           // what the body found wrong
};

// Runs `body` as PID 1 of the device the console sets up (root of the
// device); the body adds a line to its report for everything it finds wrong.
DeviceRun run_in_device(const std::function<void(std::string& report)>& body)
{
    DeviceRun run;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    pid_t device = console::start_device(test_device(), nullptr, [&] {
        ::close(out[0]);
        std::string report;
        body(report);
        for (size_t done = 0; done < report.size();) {
            ssize_t n = ::write(out[1], report.data() + done, report.size() - done);
            if (n <= 0 && errno != EINTR)
                return 4;
            done += n > 0 ? static_cast<size_t>(n) : 0;
        }
        return 0;
    });
    ::close(out[1]);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            run.report.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (device > 0 && ::waitpid(device, &status, 0) == device)
        run.exited_cleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::string quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string path_in(const std::string& dir, const std::string& name)
{
    return (dir == "/" ? "" : dir) + "/" + name;
}

std::string probe_name()
{
    return "console-probe." + std::to_string(::getpid()) + "." + std::to_string(::time(nullptr));
}

// Every file `name` in `dirs` that exists on the machine; removes them.
std::vector<std::string> left_on_machine(const std::vector<std::string>& dirs, const std::string& name)
{
    std::vector<std::string> left;
    for (const auto& d : dirs) {
        const std::string path = path_in(d, name);
        struct stat st{};
        if (::lstat(path.c_str(), &st) == 0) {
            left.push_back(path);
            ::unlink(path.c_str());
        }
    }
    return left;
}

TEST(Console, DemoUserWritesNothingOntoTheMachine)
{
    TK_REQUIRE_ROOT();
    const std::vector<std::string> dirs = world_writable_directories();
    ASSERT_FALSE(dirs.empty()) << "no world-writable directory found (not even /tmp)";
    const std::string name = probe_name();
    // The probes go in batches that keep each typed command line short.
    std::vector<std::string> batch;
    auto run_batch = [&] {
        std::string command = "for d in";
        for (const auto& d : batch)
            command.append(" ").append(quoted(d));
        command.append("; do { : > \"$d/").append(name).append("\"; } 2>/dev/null && echo \"wrote $d\"; done; echo probes-done");
        auto r = run_console({"--demo", "--command", command});
        ASSERT_TRUE(r.status.exited && r.status.code == 0)
            << tk::describe(r.status) << "\nout:\n" << r.out << "\nerr:\n" << r.err;
        EXPECT_NE(r.out.find("\r\nprobes-done\r\n"), std::string::npos) << r.out;
        for (const auto& d : batch) {
            if (d == "/tmp" || d == "/var/tmp") {
                EXPECT_NE(r.out.find("wrote " + d + "\r\n"), std::string::npos)
                    << d << " is not writable inside the device\n" << r.out;
            }
        }
        batch.clear();
    };
    size_t length = 0;
    for (const auto& d : dirs) {
        batch.push_back(d);
        length += d.size() + 3;
        if (length > 2000) {
            run_batch();
            length = 0;
        }
    }
    if (!batch.empty())
        run_batch();
    EXPECT_EQ(left_on_machine(dirs, name), std::vector<std::string>{})
        << "files the demo user wrote inside the device stayed on the machine";
}

TEST(Console, RootInsideWritesNothingOntoTheMachine)
{
    TK_REQUIRE_ROOT();
    std::vector<std::string> dirs = world_writable_directories();
    for (const char* d : {"/", "/root", "/etc", "/var", "/var/lib", "/var/cache", "/var/spool", "/usr/local",
                          "/opt", "/srv", "/var/log", "/run", "/home", BUILD_DIR, BUILD_DIR "/bin",
                          SOURCE_DIR "/dist"})
        if (::access(d, F_OK) == 0)
            dirs.push_back(d);
    const std::string name = probe_name();
    // Root of the device, set up as the console sets it up, tries to make the
    // machine writable again, then writes everywhere it can.
    auto run = run_in_device([&](std::string& report) {
        if (::mount(nullptr, "/", nullptr, MS_REMOUNT | MS_BIND, nullptr) == 0)
            report += "remounted / read-write\n";
        mount_attr writable{};
        writable.attr_clr = MOUNT_ATTR_RDONLY;
        if (::mount_setattr(AT_FDCWD, "/", AT_RECURSIVE, &writable, sizeof writable) == 0)
            report += "made every mount read-write\n";
        for (const char* cover : {"/tmp", "/var/tmp", "/home", "/run", "/var/log", "/etc", "/dev", "/proc/sys"})
            if (::umount2(cover, MNT_DETACH) == 0)
                report += std::string("unmounted ") + cover + "\n";
        // A kernel setting of the machine, written with the value it has.
        if (auto value = tk::read_file("/proc/sys/vm/overcommit_ratio")) {
            int fd = ::open("/proc/sys/vm/overcommit_ratio", O_WRONLY | O_CLOEXEC);
            if (fd >= 0 && ::write(fd, value->data(), value->size()) > 0)
                report += "wrote the machine's kernel setting vm.overcommit_ratio\n";
            if (fd >= 0)
                ::close(fd);
        }
        // The machine's own files belong to nobody the device knows.
        struct stat machine{};
        if (::stat("/usr/bin", &machine) != 0 || machine.st_uid != 65534 || machine.st_gid != 65534)
            report += "the machine's /usr/bin shows as owned by " + std::to_string(machine.st_uid) + ":" +
                      std::to_string(machine.st_gid) + "\n";
        int private_writes = 0;
        for (const auto& d : dirs) {
            const std::string path = path_in(d, name);
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
                private_writes += d == "/tmp" || d == "/etc" ? 1 : 0;
            }
        }
        // The private /tmp and the /etc overlay still take files inside.
        if (private_writes != 2)
            report += "the device's own /tmp or /etc took no file\n";
    });
    EXPECT_TRUE(run.exited_cleanly) << run.report;
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(left_on_machine(dirs, name), std::vector<std::string>{})
        << "files root wrote inside the device stayed on the machine";
}

// Listening sockets of the machine that the device must not reach: TCP on
// the machine's loopback and a socket in the abstract unix namespace.
TEST(Console, DeviceReachesNoSocketOfTheMachine)
{
    TK_REQUIRE_ROOT();
    tk::Fd tcp(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t in_size = sizeof in;
    ASSERT_EQ(::bind(tcp.get(), reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
    ASSERT_EQ(::listen(tcp.get(), 4), 0);
    ASSERT_EQ(::getsockname(tcp.get(), reinterpret_cast<sockaddr*>(&in), &in_size), 0);
    tk::Fd abstract(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    const std::string name = probe_name();
    std::memcpy(un.sun_path + 1, name.data(), name.size());
    const socklen_t un_size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(::bind(abstract.get(), reinterpret_cast<sockaddr*>(&un), un_size), 0);
    ASSERT_EQ(::listen(abstract.get(), 4), 0);

    auto run = run_in_device([&](std::string& report) {
        auto reaches = [](int family, const sockaddr* to, socklen_t size) {
            tk::Fd s(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
            return s.valid() && ::connect(s.get(), to, size) == 0;
        };
        if (reaches(AF_INET, reinterpret_cast<const sockaddr*>(&in), sizeof in))
            report += "reached the machine's 127.0.0.1:" + std::to_string(ntohs(in.sin_port)) + "\n";
        if (reaches(AF_UNIX, reinterpret_cast<const sockaddr*>(&un), un_size))
            report += "reached the machine's abstract socket\n";
        // The device's own loopback is up and is all it has.
        std::string interfaces;
        if (struct if_nameindex* names = ::if_nameindex()) {
            for (struct if_nameindex* i = names; i->if_index != 0; ++i)
                interfaces += std::string(i->if_name) + " ";
            ::if_freenameindex(names);
        }
        if (interfaces != "lo ")
            report += "interfaces: " + interfaces + "\n";
        tk::Fd own(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t local_size = sizeof local;
        if (::bind(own.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::listen(own.get(), 1) != 0 ||
            ::getsockname(own.get(), reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
            !reaches(AF_INET, reinterpret_cast<const sockaddr*>(&local), sizeof local))
            report += std::string("the device's own loopback does not work: ") + std::strerror(errno) + "\n";
    });
    EXPECT_TRUE(run.exited_cleanly) << run.report;
    EXPECT_EQ(run.report, "");
}

// Each file system of the device's own takes no more than its size, from
// root of the device either.
TEST(Console, DeviceFileSystemsAreBounded)
{
    TK_REQUIRE_ROOT();
    const size_t limit = size_t{console::Limits{}.tmpfs_mib} << 20;
    auto run = run_in_device([&](std::string& report) {
        const std::string chunk(1 << 20, 'x');
        for (const std::string dir : {"/run", "/var/log", "/tmp", "/var/tmp", "/home", "/dev", "/dev/shm", "/etc"}) {
            const std::string path = dir + "/filler";
            tk::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (!fd.valid()) {
                report += path + ": " + std::strerror(errno) + "\n";
                continue;
            }
            size_t written = 0;
            ssize_t n = 0;
            while (written <= limit && (n = ::write(fd.get(), chunk.data(), chunk.size())) > 0)
                written += static_cast<size_t>(n);
            if (n >= 0 || errno != ENOSPC)
                report += dir + " took " + std::to_string(written >> 20) + " MiB without running out of space\n";
            ::unlink(path.c_str());
        }
    });
    EXPECT_TRUE(run.exited_cleanly) << run.report;
    EXPECT_EQ(run.report, "");
}

TEST(Console, DemoUserIsToldWhenAFileSystemIsFull)
{
    TK_REQUIRE_ROOT();
    const std::string more = std::to_string(console::Limits{}.tmpfs_mib + 1) + "M";
    auto r = run_console({"--demo", "--command",
                          "for d in /tmp /var/tmp ~ /dev/shm; do head -c " + more +
                              " /dev/zero > $d/filler || echo \"full: $d\"; rm -f $d/filler; done"});
    ASSERT_TRUE(r.status.exited && r.status.code == 0)
        << tk::describe(r.status) << "\nout:\n" << r.out << "\nerr:\n" << r.err;
    for (const std::string dir : {"/tmp", "/var/tmp", "/home/demo", "/dev/shm"})
        EXPECT_NE(r.out.find("\r\nhead: error writing 'standard output': No space left on device\r\nfull: " + dir +
                             "\r\n"),
                  std::string::npos)
            << dir << "\n" << r.out;
}

// A process of the device that allocates past the device's memory limit is
// ended by the kernel; the console says so when the device has ended.
TEST(Console, MemoryLimitEndsTheLargestProcessAndSaysSo)
{
    TK_REQUIRE_ROOT();
    {
        console::MemoryLimit probe;
        std::string error;
        if (!probe.create(16, error))
            GTEST_SKIP() << "no memory cgroup here: " << error;
    }
    // tail keeps the last 200 MiB it reads in its memory.
    auto r = run_console({"--memory", "64", "--demo", "--command",
                          "head -c 200M /dev/zero | tail -c 200M | wc -c; echo \"tail ended: ${PIPESTATUS[1]}\""});
    ASSERT_TRUE(r.status.exited && r.status.code == 0)
        << tk::describe(r.status) << "\nout:\n" << r.out << "\nerr:\n" << r.err;
    EXPECT_NE(r.out.find("\r\ntail ended: 137\r\n"), std::string::npos) << "not ended by SIGKILL\n" << r.out;
    EXPECT_NE(r.out.find("\nconsole: the device reached its memory limit of 64 MiB: the kernel ended 1 of its "
                         "processes.\n"),
              std::string::npos)
        << r.out;
}

TEST(Console, RefusesUnknownOptions)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"}, {"--memory"}, {"--memory", "abc"}, {"--memory", "8"}, {"--memory", "64x"}, {"--memory", "-64"},
    };
    for (const auto& args : cases) {
        auto r = run_console(args);
        EXPECT_TRUE(r.status.exited && r.status.code == 2) << args.back() << ": " << tk::describe(r.status);
        EXPECT_NE(r.err.find("Usage: tools/console"), std::string::npos) << r.err;
    }
    for (const char* ask : {"--help", "-h"}) {
        auto r = run_console({ask});
        EXPECT_TRUE(r.status.exited && r.status.code == 0) << ask << ": " << tk::describe(r.status);
        EXPECT_EQ(r.out.rfind("Usage: tools/console", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--memory MIB"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
