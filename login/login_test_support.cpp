/*
 * Sets up a login test, runs the program or a piece of it, and collects what it leaves behind. A
 * test writes the site and adds the account first, then calls start_login, answers the prompts and
 * looks at the log or the session's exit status. start_login and session_exit are tied together by
 * /tmp/exit-probe, which the first makes sure exists and the second reads as pairs of pid and
 * status.
 */
#include "login_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace login_test {

ChildResult in_child(const std::function<void()>& body, int timeout_ms)
{
    // The kit runs the hook as the child's last step before exec; the body
    // ends the child there, so nothing is executed.
    tk::SpawnOptions options;
    options.new_session = false;
    options.in_child = [&body] {
        body();
        // std::exit flushes the stdio buffers, so text the body printed but did not flush still
        // reaches the captured streams.
        std::exit(0);
    };
    tk::RunResult r = tk::run(options, "", timeout_ms);
    return {r.status, r.out, r.err};
}

CaptureFd::CaptureFd(int fd) : fd_(fd)
{
    // Text buffered before the capture must go to the old target, not into the file.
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
    if (saved_ < 0)
        return {};
    // Flushed while `fd_` still leads to the file; after the dup2 the pending text would go to the
    // restored descriptor instead.
    std::fflush(nullptr);
    ::dup2(saved_, fd_);
    ::close(saved_);
    // Marks the capture as finished: a later call, such as the destructor's, returns an empty
    // string and touches no descriptor.
    saved_ = -1;
    std::string out;
    char buf[4096];
    // `fd_` and `file_` shared one file offset, which the writes left at the end, so reading needs
    // a rewind first.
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

std::string fork_fail_library()
{
    return LOGIN_FORK_FAIL;
}

std::string setenv_module()
{
    return LOGIN_SETENV_MODULE;
}

tk::Process start_login(tk::Pty& pty, const std::vector<std::string>& args, const std::vector<std::string>& env,
                        const std::vector<std::string>& preload)
{
    tk::SpawnOptions o;
    o.argv = {tk::built_program("login")};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.env = env;
    // Sanitizer settings of the suite go on to the program under test.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name))
            o.env->push_back(std::string(name) + "=" + value);
    }
    // The search below cannot come back empty, because the loop above has just added an entry for
    // this variable.
    if (std::getenv("LSAN_OPTIONS") != nullptr) {
        // Keep the leak checker's summary off the terminal under test.
        auto& lsan = *std::find_if(o.env->begin(), o.env->end(),
                                   [](const std::string& e) { return e.rfind("LSAN_OPTIONS=", 0) == 0; });
        lsan += ":print_suppressions=0";
    }
    if (::access("/tmp/exit-probe", F_OK) != 0)
        (void)tk::write_file("/tmp/exit-probe", "", 0666);
    ::chmod("/tmp/exit-probe", 0666);
    o.preload = {LOGIN_EXIT_PROBE};
    o.preload.insert(o.preload.end(), preload.begin(), preload.end());
    return pty.spawn(o);
}

std::vector<std::string> without_sanitizer_settings(std::vector<std::string> env)
{
    // The "=" in each prefix limits the match to the exact variable name.
    std::erase_if(env, [](const std::string& e) {
        return e.rfind("ASAN_OPTIONS=", 0) == 0 || e.rfind("LSAN_OPTIONS=", 0) == 0 || e.rfind("UBSAN_OPTIONS=", 0) == 0;
    });
    return env;
}

std::optional<int> session_exit(pid_t login_pid)
{
    auto text = tk::read_file("/tmp/exit-probe");
    if (!text)
        return std::nullopt;
    std::istringstream lines(*text);
    long pid = 0;
    int status = 0;
    std::optional<int> found;
    // The last matching pair wins: for login 100, the lines "100 0" and "101 1" give 1. With
    // login's own lines alone the result stays empty.
    while (lines >> pid >> status) {
        if (pid != login_pid)
            found = status;
    }
    return found;
}

bool answer(tk::Pty& pty, const std::string& name, const std::string& pass)
{
    // Each answer is sent only after its prompt has appeared; the first failure ends the exchange
    // with false.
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
