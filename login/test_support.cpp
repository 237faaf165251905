/*
 * Shared steps for the login tests: running code in a child, catching what goes to a descriptor,
 * preparing the sandbox's files and accounts, and driving a login over a pty. A test writes the
 * site and adds the account first, then calls start_login and answer on the same pty, and can look
 * for the result in the sandbox's log with log_line.
 */
#include "test_support.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace login_test {

ChildResult in_child(const std::function<void()>& body, int timeout_ms)
{
    // The kit runs the hook as the child's last step before exec; the body
    // ends the child there, so nothing is executed.
    tk::SpawnOptions options;
    options.new_session = false;
    options.in_child = [&body] {
        body();
        // std::exit flushes stdio, so output the body left buffered still reaches the captured
        // streams.
        std::exit(0);
    };
    tk::RunResult r = tk::run(options, "", timeout_ms);
    return {r.status, r.out, r.err};
}

CaptureFd::CaptureFd(int fd) : fd_(fd)
{
    // Text buffered before the switch would otherwise land in the capture file.
    std::fflush(nullptr);
    saved_ = ::dup(fd);
    file_ = ::memfd_create("capture", MFD_CLOEXEC);
    ::dup2(file_, fd);
}

CaptureFd::~CaptureFd()
{
    (void)text();
}

std::string CaptureFd::text()
{
    // The first call sets saved_ to -1, so a later call, or the destructor after an explicit call,
    // returns an empty string and leaves the descriptors alone.
    if (saved_ < 0)
        return {};
    std::fflush(nullptr);
    ::dup2(saved_, fd_);
    ::close(saved_);
    saved_ = -1;
    std::string out;
    char buf[4096];
    // The captured writes moved the offset that fd_ shared with file_, so reading has to start
    // with a seek back to 0.
    ssize_t n;
    ::lseek(file_, 0, SEEK_SET);
    while ((n = ::read(file_, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    ::close(file_);
    file_ = -1;
    return out;
}

bool write_login_site(const std::string& defs, const std::string& pam_stack)
{
    return tk::write_file("/etc/login.defs", defs) && tk::write_pam_service("login", pam_stack);
}

tk::Account alice(const std::string& shell)
{
    return {"alice", password, 1000, 1000, "Alice", "/home/alice", shell};
}

bool add_alice(const std::string& shell)
{
    return tk::add_group("alice", 1000) && tk::add_group("staff", 1100, {"alice"}) &&
           tk::add_account(alice(shell));
}

std::vector<std::string> plain_env()
{
    return {"TERM=vt100"};
}

tk::Process start_login(tk::Pty& pty, const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    tk::SpawnOptions o;
    o.argv = {tk::built_program("login")};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.env = env;
    return pty.spawn(o);
}

bool answer(tk::Pty& pty, const std::string& name, const std::string& pass)
{
    // An empty name is for a login that got the user name as an argument and asks only for the
    // password.
    if (!name.empty() && !(pty.expect("testhost login: ") && pty.send(name + "\n")))
        return false;
    return pty.expect("Password: ") && pty.send(pass + "\n");
}

std::optional<tk::LogLine> log_line(tk::Sandbox& sb, const std::string& message, int timeout_ms)
{
    if (!sb.syslog().wait_for(message, timeout_ms))
        return std::nullopt;
    for (const auto& l : sb.syslog().lines())
        if (l.message == message)
            return l;
    return std::nullopt;
}

}  // namespace login_test
