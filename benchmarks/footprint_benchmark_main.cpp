// The footprint benchmark of login and termline: each against its floor, in
// interleaved pairs, inside a private root of the test kit (the PAM service
// "login", the account and the records are written there, never on the
// machine). Prints the medians of both sides and the median of the pairs'
// ratios:
//
//   login, PAM service of pam_permit only: wall time, CPU time and peak
//     resident set of a whole login (name given, as termline passes it;
//     the shell ends at once), against bare_login;
//   login, the shipped PAM service and a typed password: the resident set
//     at the password prompt, the time from the typed password to the
//     shell, and the whole run's figures, against bare_login;
//   termline on a new pty: the resident set at its prompt, against
//     idle_prompt; and the time to the prompt with the sleep calls made
//     instant by a preload (termline pauses a second before each prompt),
//     for both.
//
//   footprint_benchmark [--pairs N] [--login PATH] [--termline PATH]
//                       [--bare-login PATH] [--idle-prompt PATH]
//                       [--shell PATH] [--nosleep PATH]
//                       [--pam-service FILE] [--login-defs FILE]
//                       [--only login|termline] [--show-mappings]
//                       [--lang LOCALE]
//
// The defaults are the programs of this build tree and the shipped samples
// of the source tree; on the device (the emulated board) the installed
// programs and samples are named instead. Needs root. One warm-up pair of
// each kind runs first and is not counted. --show-mappings prints, for
// the last pair, the resident memory of each mapping at the prompt.
// --lang sets LANG for the programs (default C.UTF-8, what the service
// manager passes on when the system names no locale; "" leaves it unset). No figure is judged: the
// program fails only when a run fails.
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "accounts.h"
#include "files.h"
#include "measured_run.h"
#include "pair_series.h"
#include "private_root.h"
#include "syslog_capture.h"

namespace {

using footprint::PairSeries;
using footprint::RunFigures;
using footprint::RunPlan;

struct Settings {
    int pairs = 15;
    std::string login = FOOTPRINT_LOGIN;
    std::string termline = FOOTPRINT_TERMLINE;
    std::string bare_login = FOOTPRINT_BARE_LOGIN;
    std::string idle_prompt = FOOTPRINT_IDLE_PROMPT;
    std::string shell = FOOTPRINT_SHELL;
    std::string nosleep = FOOTPRINT_NOSLEEP;
    std::string pam_service = FOOTPRINT_PAM_SERVICE;
    std::string login_defs = FOOTPRINT_LOGIN_DEFS;
    std::string only;  // "login" or "termline": that program's kinds alone
    bool show_mappings = false;
    std::string lang = "C.UTF-8";
};

const char kUser[] = "bench";
const char kPassword[] = "bench-password";
const char kShellMark[] = "@@bench-shell@@";

bool read_settings(int argc, char** argv, Settings& s)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--show-mappings") {
            s.show_mappings = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (arg == "--pairs")
            s.pairs = std::atoi(value);
        else if (arg == "--login")
            s.login = value;
        else if (arg == "--termline")
            s.termline = value;
        else if (arg == "--bare-login")
            s.bare_login = value;
        else if (arg == "--idle-prompt")
            s.idle_prompt = value;
        else if (arg == "--shell")
            s.shell = value;
        else if (arg == "--nosleep")
            s.nosleep = value;
        else if (arg == "--pam-service")
            s.pam_service = value;
        else if (arg == "--login-defs")
            s.login_defs = value;
        else if (arg == "--lang")
            s.lang = value;
        else if (arg == "--only" && (std::strcmp(value, "login") == 0 || std::strcmp(value, "termline") == 0))
            s.only = value;
        else
            return false;
    }
    return s.pairs > 0;
}

std::string directory_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The environment a line's programs get from the service manager.
std::vector<std::string> line_env(const Settings& s, const std::string& preload = "")
{
    std::vector<std::string> env = {"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                                    "TERM=linux"};
    if (!s.lang.empty())
        env.push_back("LANG=" + s.lang);
    if (!preload.empty())
        env.push_back("LD_PRELOAD=" + preload);
    return env;
}

struct Measure {
    const char* name;
    const char* unit;
    std::function<double(const RunFigures&)> figure;
};

struct Kind {
    const char* title;
    const char* program;
    RunPlan program_plan;
    RunPlan floor_plan;
    std::vector<Measure> measures;
    std::function<bool()> prepare;  // the site for this kind
};

double kb_to_mb(long kb)
{
    return static_cast<double>(kb) / 1024.0;
}

// Runs the pairs of one kind, alternating which side goes first; false
// with the failure printed when a run fails.
bool run_kind(const Kind& kind, const Settings& s, tk::SyslogCapture& log)
{
    if (!kind.prepare()) {
        std::fprintf(stderr, "footprint: cannot write the site for \"%s\"\n", kind.title);
        return false;
    }
    std::vector<PairSeries> series(kind.measures.size());
    RunFigures program, floor;
    const int pairs = s.pairs;
    for (int i = -1; i < pairs; ++i) {
        const bool program_first = i % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            const bool is_program = (side == 0) == program_first;
            RunFigures& figures = is_program ? program : floor;
            figures = footprint::measure_run(is_program ? kind.program_plan : kind.floor_plan);
            // The log lines of the run are read, so the socket never fills.
            log.lines();
            log.clear();
            if (!figures.ok) {
                std::fprintf(stderr, "footprint: %s: a run failed: %s\n", kind.title, figures.failure.c_str());
                return false;
            }
        }
        if (i < 0)
            continue;  // the warm-up pair
        for (size_t m = 0; m < kind.measures.size(); ++m)
            series[m].add(kind.measures[m].figure(program), kind.measures[m].figure(floor));
    }
    std::printf("\n%s (%d pairs)\n", kind.title, pairs);
    std::printf("  %-38s %12s %12s %7s\n", "", kind.program, "floor", "ratio");
    for (size_t m = 0; m < kind.measures.size(); ++m) {
        const Measure& measure = kind.measures[m];
        std::printf("  %-38s %9.2f %-2s %9.2f %-2s %7.3f\n", measure.name, series[m].program_median(), measure.unit,
                    series[m].floor_median(), measure.unit, series[m].ratio_median());
    }
    if (!program.libraries.empty())
        std::printf("  mapped at the prompt: %s: %s\n                        floor: %s\n", kind.program,
                    program.libraries.c_str(), floor.libraries.c_str());
    if (s.show_mappings && !program.resident_by_mapping.empty())
        std::printf("  resident at the prompt, %s:\n%s  floor:\n%s", kind.program,
                    program.resident_by_mapping.c_str(), floor.resident_by_mapping.c_str());
    std::fflush(stdout);
    return true;
}

// The shipped configuration, read before the private root goes up: the
// files may lie in the /etc the private root covers.
struct ShippedFiles {
    std::string pam_service;
    std::string login_defs;
};

bool write_site(const Settings& s, const ShippedFiles& shipped)
{
    return tk::write_file("/etc/login.defs", shipped.login_defs) && tk::add_group(kUser, 4200) &&
           tk::add_account({kUser, kPassword, 4200, 4200, "", "/home/bench", s.shell});
}

int run_benchmark(const Settings& s, const ShippedFiles& files)
{
    tk::SyslogCapture log;
    if (!log.bind("/dev/log") || !write_site(s, files)) {
        std::fprintf(stderr, "footprint: cannot set up the private root's system log and account\n");
        return 1;
    }
    const Measure wall{"wall time", "ms", [](const RunFigures& f) { return f.wall_ms; }};
    const Measure cpu{"CPU time", "ms", [](const RunFigures& f) { return f.cpu_ms; }};
    const Measure peak{"peak RSS", "MB", [](const RunFigures& f) { return kb_to_mb(f.peak_rss_kb); }};

    Kind permit;
    permit.title = "login, PAM service of pam_permit only";
    permit.program = "login";
    permit.program_plan.argv = {s.login, "--", kUser};
    permit.floor_plan.argv = {s.bare_login, kUser};
    permit.program_plan.env = permit.floor_plan.env = line_env(s);
    permit.program_plan.must_show = permit.floor_plan.must_show = kShellMark;
    permit.measures = {wall, cpu, peak};
    permit.prepare = [] { return tk::write_pam_service("login", tk::pam_stack_permit()); };

    Kind shipped = permit;
    shipped.title = "login, shipped PAM service, typed password";
    for (RunPlan* plan : {&shipped.program_plan, &shipped.floor_plan}) {
        plan->prompt = "Password: ";
        plan->answer = std::string(kPassword) + "\r";
        plan->after_answer = kShellMark;
    }
    shipped.measures = {
        {"typed password to the shell", "ms", [](const RunFigures& f) { return f.step_ms; }},
        {"RSS at the password prompt", "MB", [](const RunFigures& f) { return kb_to_mb(f.prompt_rss_kb); }},
        {"peak RSS at the password prompt", "MB", [](const RunFigures& f) { return kb_to_mb(f.prompt_hwm_kb); }},
        wall,
        cpu,
        peak,
    };
    shipped.prepare = [&files] { return tk::write_pam_service("login", files.pam_service); };

    Kind idle;
    idle.title = "termline idle at its prompt";
    idle.program = "termline";
    idle.program_plan.argv = {s.termline, "-L", "@LINE@", "115200,38400,9600", "linux"};
    idle.floor_plan.argv = {s.idle_prompt};
    idle.program_plan.env = idle.floor_plan.env = line_env(s);
    idle.program_plan.prompt = idle.floor_plan.prompt = " login: ";
    idle.measures = {
        {"RSS at the prompt", "MB", [](const RunFigures& f) { return kb_to_mb(f.prompt_rss_kb); }},
        {"peak RSS at the prompt", "MB", [](const RunFigures& f) { return kb_to_mb(f.prompt_hwm_kb); }},
    };
    idle.prepare = [] { return true; };

    Kind quick = idle;
    quick.title = "termline, time to its prompt with sleeps skipped";
    quick.program_plan.env = quick.floor_plan.env = line_env(s, s.nosleep);
    quick.measures = {{"time to the prompt", "ms", [](const RunFigures& f) { return f.wall_ms; }}};

    std::printf("footprint of login and termline against their floors: medians of %d interleaved pairs;\n"
                "the ratio is the median of the pairs' ratios\n",
                s.pairs);
    for (const Kind* kind : {&permit, &shipped, &idle, &quick})
        if ((s.only.empty() || s.only == kind->program) && !run_kind(*kind, s, log))
            return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (!read_settings(argc, argv, settings)) {
        std::fprintf(stderr,
                     "usage: %s [--pairs N] [--login PATH] [--termline PATH] [--bare-login PATH] "
                     "[--idle-prompt PATH] [--shell PATH] [--nosleep PATH] [--pam-service FILE] "
                     "[--login-defs FILE] [--only login|termline] [--show-mappings] [--lang LOCALE]\n",
                     argv[0]);
        return 2;
    }
    if (::geteuid() != 0) {
        std::fprintf(stderr, "%s: needs root (it works in a private root of its own)\n", argv[0]);
        return 1;
    }
    auto pam_service = tk::read_file(settings.pam_service);
    auto login_defs = tk::read_file(settings.login_defs);
    if (!pam_service || !login_defs) {
        std::fprintf(stderr, "%s: cannot read %s or %s\n", argv[0], settings.pam_service.c_str(),
                     settings.login_defs.c_str());
        return 1;
    }
    const ShippedFiles files{*pam_service, *login_defs};
    // A private root as the tests have: own mount, UTS and PID namespaces;
    // the benchmark's body is PID 1 there, and everything it starts ends
    // with it.
    std::fflush(nullptr);
    if (::unshare(CLONE_NEWNS | CLONE_NEWUTS | CLONE_NEWPID) != 0) {
        std::perror("footprint: unshare");
        return 1;
    }
    const pid_t body = ::fork();
    if (body < 0) {
        std::perror("footprint: fork");
        return 1;
    }
    if (body == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        tk::PrivateRootOptions root;
        root.hostname = "board";
        for (const std::string* path : {&settings.login, &settings.termline, &settings.bare_login,
                                        &settings.idle_prompt, &settings.shell, &settings.nosleep})
            root.keep_reachable.push_back(directory_of(*path));
        std::string error;
        if (!tk::build_private_root(root, error)) {
            std::fprintf(stderr, "footprint: private root: %s\n", error.c_str());
            ::_exit(1);
        }
        const int status = run_benchmark(settings, files);
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    while (::waitpid(body, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
