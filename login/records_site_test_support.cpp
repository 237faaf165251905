/*
 * Sets up what an end-to-end login test needs around the program: a process on a terminal with its
 * utmp entry, and a second root directory with its own accounts. A test builds the site, starts
 * login with start_on_line, then fetches what the recorder wrote with take_recording. The builders
 * stop at the first failure and undo nothing, so mounts and files made until then stay for the
 * sandbox to contain.
 */
#include "records_site_test_support.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace login_test {

tk::Process start_on_line(tk::Pty& pty, const std::vector<std::string>& args, const LineStart& start)
{
    tk::SpawnOptions o;
    o.argv = {start.program.empty() ? tk::built_program("login") : start.program};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.env = start.env;
    if (start.uid) {
        o.uid = *start.uid;
        o.gid = static_cast<gid_t>(*start.uid);
    }
    const std::string line = start.entry_line.empty() ? pty.line_name() : start.entry_line;
    if (start.entry) {
        // The hook runs with the credentials of the started program: make
        // the database writable for an unprivileged caller.
        ::chmod("/run/utmp", 0666);
    }
    // The hook runs in the child before exec, so getpid gives the process ID login will have, and
    // the entry matches it. The values are captured by copy and do not depend on the lifetime of
    // `start`.
    o.in_child = [line, entry = start.entry, id = start.entry_id, host = start.entry_host, last = start.before_exec] {
        if (entry)
            tk::append_utmp_file("/run/utmp", tk::make_utmp(LOGIN_PROCESS, ::getpid(), line, id, "LOGIN", host));
        if (last)
            last();
    };
    return pty.spawn(o);
}

// The file is named after the recorded process, so process 1234 leaves /tmp/recorder/1234.rec. An
// empty result is passed on and nothing is removed.
std::optional<tk::Recording> take_recording()
{
    auto r = tk::wait_recording(0);
    if (r)
        ::unlink(("/tmp/recorder/" + std::to_string(r->pid) + ".rec").c_str());
    return r;
}

std::vector<struct utmp> utmp_entries_of(pid_t pid)
{
    std::vector<struct utmp> found;
    for (const auto& e : tk::read_utmp_file("/run/utmp"))
        if (e.ut_pid == pid)
            found.push_back(e);
    return found;
}

namespace {

// MS_REC brings along the mounts below `from` as well, such as one at /dev/pts.
bool bind_into(const std::string& from, const std::string& to)
{
    return tk::make_dirs(to) && ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
}

// Cuts at the last slash: "/a/b/c" gives "/a/b". A path without a slash comes back whole.
std::string directory_of(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

}  // namespace

bool build_subsystem_root(const std::string& root, const tk::Account& inner, const std::string& pam_stack)
{
    const std::string recorder = tk::recorder_program();
    for (const char* dir : {"usr", "dev", "proc", "tmp"})
        if (!bind_into(std::string("/") + dir, root + "/" + dir))
            return false;
    if (!bind_into(directory_of(recorder), root + directory_of(recorder)))
        return false;
    // The link targets are relative, so they lead to the new root's own usr both from outside and
    // once it is the root directory.
    for (const char* link : {"bin", "lib", "lib64", "sbin"})
        if (::symlink((std::string("usr/") + link).c_str(), (root + "/" + link).c_str()) != 0)
            return false;
    const std::string uid = std::to_string(inner.uid);
    const std::string gid = std::to_string(inner.gid);
    // The order matters: making /var/log also creates /var, which must exist before the run link
    // is put into it. The password goes into shadow as a hash, and passwd holds only the "x" that
    // refers to it.
    if (!tk::make_dirs(root + "/etc/pam.d") || !tk::make_dirs(root + "/var/log") ||
        !tk::make_dirs(root + "/run") || ::symlink("../run", (root + "/var/run").c_str()) != 0 ||
        !tk::write_file(root + "/run/utmp", "", 0664) || !tk::write_file(root + "/var/log/wtmp", "", 0664) ||
        !tk::write_file(root + "/etc/passwd", "root:x:0:0:root:/root:/bin/sh\n" + inner.name + ":x:" + uid + ":" +
                                                  gid + ":" + inner.gecos + ":" + inner.home + ":" + inner.shell +
                                                  "\n") ||
        !tk::write_file(root + "/etc/group", "root:x:0:\n" + inner.name + ":x:" + gid + ":\n") ||
        !tk::write_file(root + "/etc/shadow",
                        "root:*:19000:0:99999:7:::\n" + inner.name + ":" + tk::crypt_password(inner.password) +
                            ":19000:0:99999:7:::\n",
                        0640) ||
        !tk::write_file(root + "/etc/nsswitch.conf", "passwd: files\ngroup: files\nshadow: files\nhosts: files\n") ||
        !tk::write_file(root + "/etc/pam.d/login", pam_stack) || !tk::make_dirs(root + inner.home, 0755))
        return false;
    return ::chown((root + inner.home).c_str(), inner.uid, inner.gid) == 0;
}

bool make_subsystem_root(const std::string& pam_stack)
{
    tk::Account outer = alice("*");
    outer.home = subsystem_root;
    // The root directory is the outer account's home, but it must belong to root, since
    // subsystem_root_is_safe refuses any other owner. The chown therefore follows the creation of
    // the account.
    return tk::add_group("alice", 1000) && tk::add_account(outer) && ::chown(subsystem_root, 0, 0) == 0 &&
           build_subsystem_root(subsystem_root, alice(), pam_stack);
}

}  // namespace login_test
