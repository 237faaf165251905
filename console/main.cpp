// A throw-away device console on the caller's own terminal: a demo
// account, the built termline on a pty line joined to this terminal, the
// built login at /bin/login and a real shell, in private mount, UTS, IPC,
// PID, network and user namespaces, with bounded memory. Everything lives
// on tmpfs and overlays of a bounded size that vanish with the run; the rest
// of the machine is read-only inside, and the device's root is an
// unprivileged ID of the machine.
//
// Run through tools/console, which builds the tree first; its options and
// texts are those of tools/console (see `help` below).
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge.h"
#include "containment.h"
#include "demo_session.h"
#include "device.h"
#include "log_view.h"
#include "memory_limit.h"
#include "syslog_capture.h"

#ifndef CONSOLE_BIN_DIR
#error "CONSOLE_BIN_DIR must name the directory of the built programs"
#endif
#ifndef CONSOLE_DIST_DIR
#error "CONSOLE_DIST_DIR must name the sample configuration"
#endif

namespace {

struct Options {
    bool demo = false;
    std::string command = "id; tty; echo \"TERM=$TERM\"; who";
    console::Limits limits;
};

// Messages name the command people type; the program is run through it.
const char usage[] = "Usage: tools/console [--no-build] [--memory MIB] [--demo [--command TEXT]]\n";
const char help[] =
    "A throw-away device console on this terminal: log in on the built termline\n"
    "and login as the demo account (its name and password are shown before the\n"
    "banner), use the shell, log out; the device and all it wrote are then gone.\n"
    "Needs root; root inside the device is an unprivileged ID of the machine.\n"
    "\n"
    "  --demo            log in, run the command and log out without a person;\n"
    "                    print the line's transcript and the device's log\n"
    "  --command TEXT    the command --demo runs (default: id; tty; echo\n"
    "                    \"TERM=$TERM\"; who)\n"
    "  --memory MIB      the device's memory limit (default 512)\n"
    "  --no-build        (first) do not install what is missing nor build\n"
    "  --help            this text\n"
    "\n"
    "^] ends the console at once. CONSOLE_BUILD_DIR names the build tree\n"
    "(default build/).\n";

// A whole number of MiB the device can start in.
bool parse_mib(const char* text, unsigned& out)
{
    unsigned value = 0;
    const char* end = text + std::strlen(text);
    auto [stop, ec] = std::from_chars(text, end, value);
    if (ec != std::errc{} || stop != end || value < 16 || value > (1u << 20))
        return false;
    out = value;
    return true;
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--demo")
            o.demo = true;
        else if (a == "--command" && i + 1 < argc)
            o.command = argv[++i];
        else if (a == "--memory" && i + 1 < argc && parse_mib(argv[i + 1], o.limits.memory_mib))
            ++i;
        else
            return false;
    }
    return true;
}

// PID 1 of the device, once it is prepared: runs termline and the session
// on the line, and ends (taking every process of the device with it).
int run_session(const Options& o, const console::DemoAccount& account)
{
    tk::SyslogCapture log;
    if (o.demo && !log.bind("/dev/log")) {
        std::fprintf(stderr, "console: cannot bind /dev/log\n");
        return 1;
    }
    tk::Pty pty;
    if (!pty.open()) {
        std::fprintf(stderr, "console: cannot open a pty\r\n");
        return 1;
    }
    const char* term = std::getenv("TERM");
    std::string term_type = o.demo || term == nullptr || *term == '\0' ? "vt100" : term;
    tk::Process session = console::start_termline(pty, term_type);
    if (!o.demo) {
        tk::ExitStatus st = console::bridge(pty.master(), session);
        return st.exited ? st.code : 1;
    }
    winsize wide{};  // no line wrapping in the transcript
    wide.ws_row = 24;
    wide.ws_col = 160;
    ::ioctl(pty.master(), TIOCSWINSZ, &wide);
    console::DemoResult r = console::run_demo_session(pty, session, account, o.command, log);
    std::fwrite(r.transcript.data(), 1, r.transcript.size(), stdout);
    std::printf("\n--- system log of the device ---\n");
    for (const auto& line : log.lines())
        std::fputs(console::log_view_line(line).c_str(), stdout);
    if (!r.ok)
        std::printf("console: the demo failed: %s\n", r.failed_step.c_str());
    std::fflush(stdout);
    return r.ok ? 0 : 1;
}

pid_t device_pid = -1;

void end_device(int)
{
    if (device_pid > 0)
        ::kill(device_pid, SIGKILL);
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        std::fputs(help, stdout);
        return 0;
    }
    if (!parse(argc, argv, o)) {
        std::fputs(usage, stderr);
        std::fputs("Try tools/console --help.\n", stderr);
        return 2;
    }
    if (::geteuid() != 0) {
        std::fputs("console: needs root for its private namespaces\n", stderr);
        return 1;
    }
    if (!o.demo && (!::isatty(0) || !::isatty(1))) {
        std::fputs("console: needs a terminal (or use --demo)\n", stderr);
        return 1;
    }
    console::DemoAccount account;
    account.password = console::random_password();
    console::IdRange ids;
    std::string error;
    if (!console::choose_id_range(ids, error)) {
        std::fprintf(stderr, "console: no IDs for the device: %s\n", error.c_str());
        return 1;
    }
    console::MemoryLimit memory;
    if (!memory.create(o.limits.memory_mib, error))
        std::fprintf(stderr, "console: the device's memory is not limited: %s\n", error.c_str());
    std::printf("Throw-away device console. Log in as \"%s\" with the password \"%s\".\n", account.name.c_str(),
                account.password.c_str());
    if (!o.demo)
        std::printf("Log out (exit) to end it, or press ^] at any time. Nothing of it stays behind.\n");
    std::fflush(stdout);

    int status = 0;
    {
        console::RawTerminal raw(o.demo ? -1 : 0);
        console::DeviceSetup setup{{CONSOLE_BIN_DIR, CONSOLE_DIST_DIR}, account, ids, o.limits};
        device_pid = console::start_device(setup, memory.active() ? &memory : nullptr,
                                           [&] { return run_session(o, account); });
        if (device_pid < 0) {
            std::fprintf(stderr, "console: fork: %s\r\n", std::strerror(errno));
            return 1;
        }
        for (int sig : {SIGTERM, SIGHUP, SIGINT})
            ::signal(sig, end_device);
        while (::waitpid(device_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (!o.demo)
        std::printf("\nThe device console has ended.\n");
    if (unsigned long ended = memory.oom_kills())
        std::printf("console: the device reached its memory limit of %u MiB: the kernel ended %lu of its "
                    "processes.\n",
                    memory.mib(), ended);
    std::fflush(stdout);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
