// The launcher in front of a real X server, the virtual-framebuffer server
// an integrator links as /etc/X11/X: started by ordinary users, reached by a
// real client through the socket directory the launcher prepared, with the
// credentials the launcher promises read from the running server.

#include <fcntl.h>
#include <limits.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "clock.h"
#include "launch_test_support.h"

namespace {

constexpr const char* kRealServer = "/usr/bin/Xvfb";
constexpr const char* kClient = "/usr/bin/xdpyinfo";
constexpr const char* kSocketDir = "/tmp/.X11-unix";

// Both programs come with the host's test dependencies (tools/deps).
bool real_programs_present(std::string& missing)
{
    for (const char* p : {kRealServer, kClient})
        if (::access(p, X_OK) != 0)
            missing += std::string(missing.empty() ? "" : ", ") + p;
    return missing.empty();
}

// Abstract sockets belong to the network namespace, and the client tries
// the abstract name of a display before the socket file: in a network
// namespace of its own no server elsewhere on the machine can answer it.
// With the server listening on neither TCP nor the abstract name, the
// socket file in the launcher's directory is the only way in.
void private_network()
{
    ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << std::strerror(errno);
}

// The real, effective, saved and file-system IDs of a running process, from
// the "Uid" or "Gid" line of its status.
std::array<long, 4> ids_of(pid_t pid, const std::string& field)
{
    std::array<long, 4> ids{-1, -1, -1, -1};
    const auto status = tk::read_file("/proc/" + std::to_string(pid) + "/status");
    if (!status)
        return ids;
    std::istringstream in(*status);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) != 0)
            continue;
        std::istringstream values(line.substr(field.size() + 1));
        for (long& id : ids)
            values >> id;
    }
    return ids;
}

std::string working_directory(pid_t pid)
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/cwd").c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// A server started through the launcher, stopped when the case ends.
class RealServer {
public:
    RealServer() : output_(::memfd_create("server-output", MFD_CLOEXEC)) {}
    RealServer(const RealServer&) = delete;
    RealServer& operator=(const RealServer&) = delete;
    ~RealServer() { stop(); }

    // Starts the launcher with `o`, the server's own arguments after ours,
    // and waits until the server announces its display number (through
    // -displayfd, once its socket accepts clients) or ends.
    bool start(dgtest::LaunchOptions o)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return fail("pipe");
        tk::Fd ready(ends[0]);
        tk::Fd announce(ends[1]);
        std::vector<std::string> args = {"-displayfd", std::to_string(announce.get()), "-nolisten", "tcp",
                                         "-nolisten", "local", "-screen", "0", "640x480x24"};
        args.insert(args.end(), o.args.begin(), o.args.end());
        o.args = args;
        const int fd = announce.get();
        o.in_child = [fd] {
            if (::fcntl(fd, F_SETFD, 0) != 0)
                _exit(121);
        };
        process_ = dgtest::start(o, output_.get(), output_.get());
        announce.reset();
        return read_display(ready.get());
    }

    pid_t pid() const { return process_.pid(); }
    int display() const { return display_; }
    std::string output() const { return dgtest::read_all(output_.get()); }
    const std::string& failure() const { return failure_; }

    // Stops the server as its init system would; true when it ended.
    bool stop()
    {
        if (process_.pid() < 0 || stopped_)
            return true;
        stopped_ = true;
        process_.signal(SIGTERM);
        return !process_.wait(10000).timed_out;
    }

private:
    bool fail(const std::string& what)
    {
        failure_ = what + ": " + std::strerror(errno);
        return false;
    }

    bool read_display(int fd)
    {
        const long deadline = tk::monotonic_ms() + 10000;
        std::string text;
        while (text.find('\n') == std::string::npos) {
            const long left = deadline - tk::monotonic_ms();
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
                failure_ = "the server announced no display within 10 s";
                return false;
            }
            char buf[32];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) {
                failure_ = "the server ended without announcing a display: " + tk::describe(process_.wait(5000));
                stopped_ = true;
                return false;
            }
            text.append(buf, static_cast<size_t>(n));
        }
        display_ = std::stoi(text);
        return true;
    }

    tk::Fd output_;
    tk::Process process_;
    int display_ = -1;
    bool stopped_ = false;
    std::string failure_;
};

// What a client of the display sees, run as the ordinary user.
tk::RunResult query_display(int display)
{
    tk::SpawnOptions client;
    client.argv = {kClient};
    client.env = std::vector<std::string>{"PATH=/usr/bin:/bin", "DISPLAY=:" + std::to_string(display)};
    client.uid = dgtest::kUser;
    client.gid = dgtest::kUserGroup;
    client.cwd = "/tmp";
    return tk::run(client, "", 10000);
}

TEST(RealServer, StartedByOrdinaryUsersWithThePromisedPrivileges)
{
    TK_REQUIRE_ROOT();
    std::string missing;
    ASSERT_TRUE(real_programs_present(missing)) << "missing " << missing << " (tools/deps installs them)";
    tk::in_sandbox([&](tk::Sandbox&) {
        private_network();
        const long user = dgtest::kUser;
        const long group = dgtest::kUserGroup;
        // A directory name that makes the argument naming it longer than the
        // launcher lets through with root; the server keeps its framebuffer
        // there, as whoever it runs as.
        const std::string long_dir = "/tmp/fb-" + std::string(250, 'd');
        ASSERT_TRUE(tk::make_dirs(long_dir, 0777));
        ASSERT_EQ(::chmod(long_dir.c_str(), 0777), 0);

        const struct {
            const char* what;
            const char* policy;        // value of allowed_users
            const char* stdin_device;  // nullptr: /dev/null
            std::vector<std::string> args;
            std::array<long, 4> uids;
        } cases[] = {
            // What a user logged in on the first console holds: the console
            // open for reading and writing as standard input.
            {"console policy, user at the console", "console", "/dev/tty1", {}, {user, 0, 0, 0}},
            {"anybody policy", "anybody", nullptr, {}, {user, 0, 0, 0}},
            {"anybody policy, long argument", "anybody", nullptr, {"-fbdir", long_dir},
             {user, user, user, user}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            dgtest::setup_server(kRealServer);
            dgtest::write_policy(std::string("allowed_users=") + c.policy + "\n");
            tk::Fd in;
            if (c.stdin_device) {
                ASSERT_EQ(::access("/sys/class/vc/vcs1", F_OK), 0)
                    << "the machine's first virtual console is not allocated; it is not opened";
                in.reset(::open(c.stdin_device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
                ASSERT_TRUE(in.valid()) << c.stdin_device << ": " << std::strerror(errno);
            }
            dgtest::LaunchOptions o;
            o.stdin_fd = in.get();
            o.args = c.args;
            RealServer server;
            if (!server.start(o)) {
                ADD_FAILURE() << server.failure() << "\n" << server.output();
                continue;
            }

            EXPECT_EQ(ids_of(server.pid(), "Uid"), c.uids);
            EXPECT_EQ(ids_of(server.pid(), "Gid"), (std::array<long, 4>{group, group, group, group}));
            EXPECT_EQ(working_directory(server.pid()), "/etc/X11");

            // The directory the launcher made, and the server's socket in it.
            struct stat dir {};
            ASSERT_EQ(::lstat(kSocketDir, &dir), 0);
            EXPECT_EQ(dir.st_uid, 0u);
            EXPECT_EQ(dir.st_gid, 0u);
            EXPECT_EQ(dir.st_mode, S_IFDIR | 01777);
            struct stat socket {};
            const std::string socket_path = std::string(kSocketDir) + "/X" + std::to_string(server.display());
            ASSERT_EQ(::lstat(socket_path.c_str(), &socket), 0) << socket_path;
            EXPECT_TRUE(S_ISSOCK(socket.st_mode)) << socket_path;

            const tk::RunResult client = query_display(server.display());
            EXPECT_TRUE(client.status.exited && client.status.code == 0)
                << tk::describe(client.status) << ": " << client.err;
            EXPECT_NE(client.out.find("dimensions:    640x480 pixels"), std::string::npos) << client.out;

            EXPECT_TRUE(server.stop()) << server.output();
        }
    });
}

// A refused user never reaches the server, except to ask it for
// information as themselves; nothing is prepared for a display then.
TEST(RealServer, RefusalsAndInformationStayAsTheyAre)
{
    TK_REQUIRE_ROOT();
    std::string missing;
    ASSERT_TRUE(real_programs_present(missing)) << "missing " << missing << " (tools/deps installs them)";
    tk::in_sandbox([&](tk::Sandbox&) {
        private_network();
        const struct {
            const char* policy;   // value of allowed_users
            std::vector<std::string> args;
            int status;           // exit status
            const char* output;   // the start of standard error
            bool exact;           // standard error is exactly `output`
        } cases[] = {
            {"console", {"-nolisten", "tcp"}, 1, dgtest::kNotAuthorised, true},
            {"rootonly", {}, 1, dgtest::kNotAuthorised, true},
            {"rootonly", {"-help", "-nolisten"}, 1, dgtest::kNotAuthorised, true},
            // The server's own answers: its usage, and its refusal of an
            // option this server does not know.
            {"rootonly", {"-help"}, 0, "use: X [:<display>] [option]\n", false},
            {"console", {"-version"}, 1, "Unrecognized option: -version\n", false},
        };
        for (const auto& c : cases) {
            std::string what = std::string(c.policy) + ":";
            for (const std::string& a : c.args)
                what += " " + a;
            SCOPED_TRACE(what);
            dgtest::setup_server(kRealServer);
            dgtest::write_policy(std::string("allowed_users=") + c.policy + "\n");
            dgtest::LaunchOptions o;
            o.args = c.args;
            const dgtest::Launch r = dgtest::launch(o);
            EXPECT_TRUE(r.status.exited && r.status.code == c.status) << tk::describe(r.status);
            if (c.exact)
                EXPECT_EQ(r.err, c.output);
            else
                EXPECT_EQ(r.err.rfind(c.output, 0), 0u) << r.err;
            struct stat st {};
            EXPECT_NE(::lstat(kSocketDir, &st), 0) << kSocketDir << " was made";
        }
    });
}

}  // namespace
