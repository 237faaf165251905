/*
 * Starts termline for the tests and reads back what it did. start and run share spawn_options,
 * which adds the line probe as a preload and names its log file in the environment; requests later
 * parses that log into termios records. One fixed path serves every start, so a test that looks at
 * requests by position calls clear_requests before it starts the program. Other helpers build
 * argument lists and check log entries and exit codes.
 */
#include "termline_test_support.h"

#include <fcntl.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <sstream>

#ifndef LINE_PROBE_PATH
#error "LINE_PROBE_PATH must name the line probe preload"
#endif

namespace tlt {

namespace {

constexpr const char probe_log[] = "/tmp/line-probe.log";

std::vector<std::string> environment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    auto replaced = [&](const std::string& e) {
        // The key keeps its '=', so an extra "TERM=vt100" replaces "TERM=xterm" but leaves
        // "TERMCAP=x" alone.
        std::string key = e.substr(0, e.find('=') + 1);
        for (const auto& x : extra)
            if (x.compare(0, key.size(), key) == 0)
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!replaced(*e))
            env.emplace_back(*e);
    env.insert(env.end(), extra.begin(), extra.end());
    env.push_back(std::string("LINE_PROBE_LOG=") + probe_log);
    return env;
}

tk::SpawnOptions spawn_options(const Start& s)
{
    tk::SpawnOptions o;
    o.argv = {tk::built_program("termline")};
    o.argv.insert(o.argv.end(), s.args.begin(), s.args.end());
    o.env = environment(s.env);
    o.preload = {LINE_PROBE_PATH};
    // The sleep preload is separate, so a test of real pauses can leave it out while the probe
    // stays.
    if (s.nosleep)
        o.preload.push_back(tk::nosleep_library());
    o.stdin_fd = s.stdin_fd;
    o.cwd = s.cwd;
    o.in_child = s.in_child;
    return o;
}

}  // namespace

tk::Process start(const Start& s)
{
    return tk::spawn(spawn_options(s));
}

tk::RunResult run(const Start& s, int timeout_ms)
{
    return tk::run(spawn_options(s), "", timeout_ms);
}

std::vector<std::string> line_args(const tk::Pty& pty, std::vector<std::string> options,
                                   const std::string& speeds)
{
    // The recorder comes first so that an -l in options can still override it. The speeds and the
    // line come last, which lets a caller append a terminal type.
    std::vector<std::string> args = {"-l", tk::recorder_program()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(speeds);
    args.push_back(pty.line_name());
    return args;
}

tk::Process start_at_prompt(tk::Pty& pty, const std::vector<std::string>& options, const std::string& speeds,
                            const std::vector<std::string>& env)
{
    Start s;
    s.args = line_args(pty, options, speeds);
    s.env = env;
    auto p = start(s);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a missing prompt is
    // recorded as a failure and the process is still returned.
    EXPECT_TRUE(pty.expect("login: ")) << ::testing::PrintToString(pty.transcript());
    return p;
}

StdinLine start_on_stdin(tk::Pty& pty, const std::vector<std::string>& options, bool nosleep)
{
    StdinLine line;
    // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process. The
    // descriptor goes back to the caller in StdinLine, beside the process.
    line.in.reset(::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    EXPECT_TRUE(line.in.valid()) << pty.slave_path();
    Start s;
    s.args = {"-l", tk::recorder_program()};
    s.args.insert(s.args.end(), options.begin(), options.end());
    s.args.insert(s.args.end(), {"9600", "-"});
    s.stdin_fd = line.in.get();
    s.nosleep = nosleep;
    line.process = start(s);
    return line;
}

long monotonic_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

std::vector<Request> requests()
{
    std::vector<Request> out;
    auto text = tk::read_file(probe_log);
    // A log that cannot be read gives an empty list rather than a failure.
    if (!text)
        return out;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        Request r;
        unsigned long i, o, c, l, is, os;
        f >> r.action >> i >> o >> c >> l >> is >> os;
        r.t.c_iflag = static_cast<tcflag_t>(i);
        r.t.c_oflag = static_cast<tcflag_t>(o);
        r.t.c_cflag = static_cast<tcflag_t>(c);
        r.t.c_lflag = static_cast<tcflag_t>(l);
        ::cfsetispeed(&r.t, static_cast<speed_t>(is));
        ::cfsetospeed(&r.t, static_cast<speed_t>(os));
        for (int k = 0; k < NCCS; ++k) {
            // Starts at 0 so that a line with fewer than NCCS values leaves the remaining places
            // zero.
            unsigned v = 0;
            f >> v;
            r.t.c_cc[k] = static_cast<cc_t>(v);
        }
        out.push_back(r);
    }
    return out;
}

void clear_requests()
{
    ::unlink(probe_log);
}

void expect_error_logged(tk::Sandbox& sb, const std::string& message, pid_t pid)
{
    // A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
    ASSERT_TRUE(sb.syslog().wait_for(message)) << "not logged: " << message << "\nlogged:\n"
                                               << ::testing::PrintToString(sb.syslog().messages());
    const auto& lines = sb.syslog().lines();
    EXPECT_EQ(lines.size(), 1u) << "one line per failure: " << ::testing::PrintToString(sb.syslog().messages());
    const auto& l = lines.back();
    EXPECT_EQ(l.message, message);
    EXPECT_EQ(l.ident, "termline");
    EXPECT_EQ(l.facility, LOG_AUTHPRIV);
    EXPECT_EQ(l.severity, LOG_ERR);
    // A pid of 0 means that the caller has none to compare, as after run.
    if (pid != 0)
        EXPECT_EQ(l.pid, pid);
    else
        EXPECT_GT(l.pid, 0);
}

void expect_exit(tk::Process& p, int code, int timeout_ms)
{
    auto st = p.wait(timeout_ms);
    EXPECT_TRUE(st.exited && st.code == code) << "expected exit " << code << ", got " << tk::describe(st);
}

}  // namespace tlt
