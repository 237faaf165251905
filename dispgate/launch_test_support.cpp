/*
 * Prepares the server directory and runs the launcher in it, collecting what a test needs to judge
 * the outcome. A test calls setup_server first, since that clears the old policy and link, then
 * write_policy if it wants one, then launch. launch builds on start, waits for the process and
 * looks up the recording with its process ID.
 */
#include "launch_test_support.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace dgtest {

namespace {

constexpr const char* kServerDir = "/etc/X11";

// A directory makes unlink fail and goes to rmdir, which removes it only when empty. A path that
// does not exist is no error.
void remove_path(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        ::rmdir(path.c_str());
}

std::string setuid_launcher()
{
    const std::string installed = "/run/setuid/X";
    if (::access(installed.c_str(), X_OK) == 0)
        return installed;
    return tk::install_setuid_copy(tk::built_program("Dispgate"), "X");
}

}  // namespace

void setup_server(const std::string& target)
{
    tk::make_dirs(kServerDir);
    const std::string link = std::string(kServerDir) + "/X";
    // The old link has to go first, because symlink fails on an existing name.
    remove_path(link);
    remove_path(std::string(kServerDir) + "/Dispgate.config");
    remove_path("/tmp/.X11-unix");
    EXPECT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

std::string install_server_copy(const std::string& name)
{
    const std::string path = std::string(kServerDir) + "/" + name;
    EXPECT_TRUE(tk::copy_file(tk::recorder_program(), path, 0755)) << path;
    return path;
}

void write_policy(const std::string& text)
{
    EXPECT_TRUE(tk::write_file(std::string(kServerDir) + "/Dispgate.config", text));
}

std::string read_all(int fd)
{
    std::string out;
    // Writing through the same open file has moved the shared offset to the end, so reading
    // without the rewind would find nothing.
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

tk::Process start(const LaunchOptions& options, int out_fd, int err_fd)
{
    const std::string program = setuid_launcher();
    EXPECT_FALSE(program.empty()) << "cannot install the set-user-ID launcher";

    tk::SpawnOptions spawn;
    spawn.path = program;
    spawn.argv = {"X"};
    spawn.argv.insert(spawn.argv.end(), options.args.begin(), options.args.end());
    spawn.env = options.env;
    spawn.uid = options.uid;
    spawn.gid = options.uid == 0 ? 0 : kUserGroup;
    spawn.umask = options.umask;
    spawn.cwd = options.cwd;
    spawn.stdin_fd = options.stdin_fd;
    spawn.stdout_fd = out_fd;
    spawn.stderr_fd = err_fd;
    spawn.in_child = options.in_child;
    return options.pty ? options.pty->spawn(spawn) : tk::spawn(spawn);
}

Launch launch(const LaunchOptions& options)
{
    Launch result;
    // Memory files need no reader while the launcher runs, so it cannot block on a full pipe
    // before the wait below ends.
    tk::Fd err(::memfd_create("launcher-stderr", MFD_CLOEXEC));
    tk::Fd out(::memfd_create("launcher-stdout", MFD_CLOEXEC));
    tk::Process process = start(options, out.get(), err.get());
    const pid_t pid = process.pid();
    result.status = process.wait(10000);
    result.err = read_all(err.get());
    // exec keeps the process ID, so a recording with the launcher's ID comes from this launch;
    // without one, server stays empty.
    for (const tk::Recording& r : tk::recordings())
        if (r.pid == pid)
            result.server = r;
    return result;
}

void expect_refused(const Launch& r, const std::string& err, const std::string& what)
{
    EXPECT_EQ(r.err, err) << what;
    EXPECT_FALSE(r.server) << what;
    EXPECT_TRUE(r.status.exited && r.status.code == 1) << what << ": " << tk::describe(r.status);
}

}  // namespace dgtest
