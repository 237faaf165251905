/*
 * Measures the plug-in's instructions by having the program run itself under valgrind, so the code
 * here works on both sides of a process boundary. In the parent, count_plugin_instructions makes
 * one Count per selected pass and size, run_all starts a child for each and waits for them, finish
 * turns a child's profile into figures, and report compares these across sizes. In the child,
 * run_counted_pass handles the option that start put on the command line. The two sides share just
 * that option, the exit status, and the profile and log files in a temporary directory.
 */
#include "plugin_instructions.h"

#include <fcntl.h>
#include <regex.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "dialog_pass.h"
#include "host.h"

extern char** environ;

namespace zdb {

namespace {

// The objects a profile names, by their file names.
constexpr char kPlugin[] = "module.so";
constexpr char kStandIn[] = "libzdhost.so";
// A prefix, since the rest of the loader's file name depends on the platform, as in
// ld-linux-x86-64.so.2.
constexpr char kLoaderPrefix[] = "ld-linux";

// The largest relative change allowed, up or down, from the figure at the smallest size.
constexpr double kLinearWithin = 0.10;

std::string file_name(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// The pointer goes into the registry's vector, so it holds until another pass is registered.
const DialogPass* find_pass(const std::string& name)
{
    for (const DialogPass& p : registered_passes())
        if (name == p.benchmark)
            return &p;
    return nullptr;
}

// One child process and what came of it. `pass` is borrowed, so the vector it points into must
// outlive the Count. `ok` stays false until finish has read a usable profile, which makes every
// early return there a failure.
struct Count {
    const DialogPass* pass;
    int size;
    std::string profile, log;  // files
    pid_t pid = -1;
    bool ok = false;
    long long plugin = 0, rest = 0;  // instructions
};

// Whether the benchmark filter selects the name, as the benchmark library
// reads it: an extended regular expression found anywhere in the name,
// negated by a leading '-'.
bool selected(const std::string& filter, const std::string& name)
{
    if (filter.empty())
        return true;
    // The '-' is not part of the expression: "-/8000" compiles "/8000" and selects the names in
    // which that is not found.
    const bool negated = filter.front() == '-';
    regex_t re;
    if (regcomp(&re, filter.c_str() + (negated ? 1 : 0), REG_EXTENDED | REG_NOSUB) != 0)
        return false;  // the library has refused it already
    const bool found = regexec(&re, name.c_str(), 0, nullptr, 0) == 0;
    regfree(&re);
    return found != negated;
}

// Launches the child without waiting for it; c.pid is what run_all later matches against waitpid.
// False means that no child was started.
bool start(Count& c, const std::string& self)
{
    const std::string out = "--callgrind-out-file=" + c.profile;
    const std::string pass = std::string(kCountedPassOption) + c.pass->benchmark + ":" + std::to_string(c.size);
    // Instrumentation starts off because run_counted_pass switches it on around the pass itself;
    // otherwise program start and preparation would be counted too.
    std::vector<std::string> words = {"valgrind", "--tool=callgrind", "--instr-atstart=no", out, self, pass};
    std::vector<char*> argv;
    // argv points into the strings of `words`, so that vector must not change until the spawn call
    // is over.
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    if (posix_spawn_file_actions_init(&files) != 0)
        return false;
    int err = posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, c.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The order matters: standard output already goes to the log when standard error is made a
    // copy of it, so both end up in one file.
    if (err == 0)
        err = posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    // The posix_spawn calls return the error number instead of setting errno, hence `err` is what
    // strerror gets below.
    if (err == 0)
        err = posix_spawnp(&c.pid, "valgrind", &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (err != 0) {
        std::fprintf(stderr, "plug-in instructions: cannot run valgrind: %s%s\n", std::strerror(err),
                     err == ENOENT ? " (install it, or pass --plugin_instructions=false)" : "");
        return false;
    }
    return true;
}

// Takes the wait status of a child that has ended. The checks go from cause to consequence, so a
// crashed pass is reported as such and not as a missing or unreadable profile.
void finish(Count& c, int status)
{
    std::string why;
    ObjectCosts costs;
    std::ifstream in(c.profile);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        why = "the counted pass failed";
    else if (!in)
        why = "callgrind wrote no profile";
    else if (!read_callgrind_profile(in, costs, why))
        why = c.profile + ": " + why;
    // The child's output went to the log alone, so it is copied here, before the temporary
    // directory is removed.
    if (!why.empty()) {
        std::ifstream log(c.log);
        std::fprintf(stderr, "plug-in instructions: %s/%d: %s\n%s", c.pass->benchmark, c.size, why.c_str(),
                     std::string(std::istreambuf_iterator<char>(log), {}).c_str());
        return;
    }
    c.plugin = plugin_instructions(costs);
    // With a total of 599 and 190 of them the plug-in's, the rest is 409.
    c.rest = costs.total - c.plugin;
    // A profile without plug-in instructions counts as a failure; report also relies on this, as
    // it divides by the figure of the smallest size.
    c.ok = c.plugin > 0;
    if (!c.ok)
        std::fprintf(stderr, "plug-in instructions: %s/%d: no instruction of %s counted\n", c.pass->benchmark, c.size,
                     kPlugin);
}

// Runs the counts, at most `jobs` at a time; false when one could not run.
bool run_all(std::vector<Count>& counts, const std::string& self, long jobs)
{
    // Once this is false no further child is started, but the loop goes on until those already
    // running have been waited for.
    bool ok = true;
    size_t next = 0;
    std::map<pid_t, Count*> running;
    while (next < counts.size() || !running.empty()) {
        while (ok && next < counts.size() && static_cast<long>(running.size()) < jobs) {
            Count& c = counts[next++];
            if (!start(c, self)) {
                ok = false;
                break;
            }
            // Points into `counts`, which must not grow or be reordered while children run.
            running[c.pid] = &c;
        }
        // Reached when a start failed with nothing else running; waitpid would have no child to
        // wait for.
        if (running.empty())
            break;
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            // A signal interrupted the wait; the children are still there, so wait again.
            if (errno == EINTR)
                continue;
            std::perror("plug-in instructions: waitpid");
            return false;
        }
        auto it = running.find(pid);
        // waitpid(-1) reports any child of the process, including one that was not started here.
        if (it == running.end())
            continue;
        finish(*it->second, status);
        ok = ok && it->second->ok;
        running.erase(it);
    }
    return ok;
}

// Prints one line per pass: the plug-in's instructions per binding at each
// size, how far each is from the figure at the smallest, and the rest of
// the pass per binding, for information. False when a figure is not
// linear.
bool report(const std::vector<Count>& counts)
{
    std::printf("\nThe plug-in's own instructions per binding in one pass, counted by callgrind (module.so and\n"
                "the C and C++ library calls it makes); in brackets, for information, the rest of the pass\n"
                "(the stand-in shell, its libraries and the benchmark):\n");
    // The map orders passes by name, while each pass keeps its sizes in the order of `counts`.
    // That order follows kSizes, so front() is the smallest size selected.
    std::map<std::string, std::vector<const Count*>> by_pass;
    for (const Count& c : counts)
        by_pass[c.pass->benchmark].push_back(&c);
    bool linear = true;
    for (const auto& [name, sizes] : by_pass) {
        std::printf("  %-36s", name.c_str());
        const Count* first = sizes.front();
        const double base = static_cast<double>(first->plugin) / (first->size * first->pass->bindings_per_size);
        bool off = false;
        for (const Count* c : sizes) {
            // For example, size 8000 with 2 bindings per N makes 16000 bindings; 8000000
            // instructions are then 500 per binding.
            const double bindings = static_cast<double>(c->size) * c->pass->bindings_per_size;
            const double per = c->plugin / bindings;
            std::printf("  %d: %.0f", c->size, per);
            if (c != first) {
                // 560 per binding against a base of 500 gives 0.12, printed as +12.0 % and beyond
                // the limit; 460 gives -0.08 and passes.
                const double change = per / base - 1;
                std::printf(" %+.1f %%", 100 * change);
                off = off || std::fabs(change) > kLinearWithin;
            }
            std::printf(" [%.0f]", c->rest / bindings);
        }
        // A filter can leave a single size, which has nothing to be compared with, so no verdict
        // is printed and the pass counts as linear.
        if (sizes.size() > 1)
            std::printf(off ? "  NOT LINEAR: more than %.0f %% from the smallest size\n" : "  linear within %.0f %%\n",
                        100 * kLinearWithin);
        else
            std::printf("\n");
        linear = linear && !off;
    }
    return linear;
}

}  // namespace

long long plugin_instructions(const ObjectCosts& costs)
{
    long long n = 0;
    for (const auto& [object, cost] : costs.self)
        if (file_name(object) == kPlugin)
            n += cost;
    for (const auto& [from_to, cost] : costs.calls) {
        const std::string to = file_name(from_to.second);
        if (file_name(from_to.first) == kPlugin && to != kStandIn && !to.starts_with(kLoaderPrefix))
            n += cost;
    }
    return n;
}

int run_counted_pass(const std::string& spec)
{
    // The last colon separates the size, so a pass name may itself contain colons.
    const size_t colon = spec.rfind(':');
    const DialogPass* pass = colon == std::string::npos ? nullptr : find_pass(spec.substr(0, colon));
    // atoi gives 0 for text that is no number, which the next test refuses along with negative
    // sizes.
    const int n = pass ? std::atoi(spec.c_str() + colon + 1) : 0;
    if (!pass || n <= 0) {
        std::fprintf(stderr, "no such pass: %s\n", spec.c_str());
        return 1;
    }
    if (!pass->prepare(n))
        return 1;
    // Just the pass lies between the two macros, which leaves prepare and finish out of the
    // profile.
    CALLGRIND_START_INSTRUMENTATION;
    pass->run();
    CALLGRIND_STOP_INSTRUMENTATION;
    // Read before pass->finish(), which resets the host. A misuse makes the exit status 1, so the
    // parent drops this count and prints the message from the log.
    const bool misused = !zdh::errors().empty();
    if (misused)
        std::fprintf(stderr, "%s/%d: %s\n", pass->benchmark, n, zdh::errors().front().c_str());
    pass->finish();
    return misused ? 1 : 0;
}

bool count_plugin_instructions(const std::string& self, const std::string& filter)
{
    // A copy, because registration order depends on how static initialisers happen to run and the
    // output should not. It is sorted before the loop below takes pointers to its elements.
    std::vector<DialogPass> passes = registered_passes();
    std::sort(passes.begin(), passes.end(),
              [](const DialogPass& a, const DialogPass& b) { return std::strcmp(a.benchmark, b.benchmark) < 0; });
    std::error_code no_tmpdir;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(no_tmpdir);
    if (no_tmpdir)
        tmp = "/tmp";
    std::string base = (tmp / "plugin-instructions.XXXXXX").string();
    // mkdtemp replaces the X's in place, so `base` then holds the name of the directory created.
    if (!mkdtemp(base.data())) {
        std::perror("plug-in instructions: mkdtemp");
        return false;
    }
    std::vector<Count> counts;
    for (const DialogPass& p : passes)
        for (int n : kSizes) {
            const std::string name = std::string(p.benchmark) + "/" + std::to_string(n);
            if (!selected(filter, name))
                continue;
            const std::string file = base + "/" + p.benchmark + "-" + std::to_string(n);
            // The remaining members keep their defaults: no process, not ok, zero instructions.
            counts.push_back(Count{&p, n, file + ".out", file + ".log"});
        }
    // sysconf gives -1 when the number is unknown; the counts then run one at a time.
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    const bool ran = run_all(counts, self, cpus > 0 ? cpus : 1);
    std::error_code ignored;
    // Each profile was read as its child ended, so nothing needs the files any more. An error in
    // removing them does not change the result.
    std::filesystem::remove_all(base, ignored);
    if (!ran)
        return false;
    // A filter that selects nothing is a success and prints no table.
    return counts.empty() || report(counts);
}

}  // namespace zdb
