/*
 * Runs one program on a pseudo-terminal of its own and gathers its timing and memory figures. The
 * parent forks, the child makes the slave side its terminal and execs, and the parent polls the
 * master side and the child's process descriptor, collecting the output in one transcript.
 * Progress is judged by searching that transcript, first for the prompt, when /proc is read and
 * the answer typed, then for the text after it. CPU time and peak memory come from the wait4 call
 * that reaps the child, so they exist only once it has ended.
 */
#include "measured_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "fd.h"
#include "files.h"

namespace footprint {
namespace {

double now_ms()
{
    // The monotonic clock keeps durations and the deadline unaffected when the system time is set.
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double ms_of(const timeval& tv)
{
    return static_cast<double>(tv.tv_sec) * 1e3 + static_cast<double>(tv.tv_usec) / 1e3;
}

// A field in kB ("VmHWM", "Rss") of a file of /proc/PID ("status",
// "smaps_rollup"); 0 when absent.
long proc_kb(pid_t pid, const char* file, const char* field)
{
    auto text = tk::read_file("/proc/" + std::to_string(pid) + "/" + file);
    if (!text)
        return 0;
    const std::string key = std::string("\n") + field + ":";
    // The newline put in front lets the key match on the first line too, and only at a line's
    // start. It also shifts offsets by one, hence the -1 below: in "Rss: 12 kB" the key is found
    // at 0 and has 5 characters, so the number is parsed from offset 4.
    size_t at = ("\n" + *text).find(key);
    return at == std::string::npos ? 0 : std::atol(text->c_str() + at + key.size() - 1);
}

// The resident set as the page tables hold it. The counters behind VmRSS
// and VmHWM may lag behind by dozens of pages (kernels before 6.2 sync a
// task's counts only every 64 faults), which for a program of 1 MB at an
// idle prompt is a quarter of it.
long exact_rss_kb(pid_t pid)
{
    const long rss = proc_kb(pid, "smaps_rollup", "Rss");
    return rss > 0 ? rss : proc_kb(pid, "status", "VmRSS");
}

// The names of the shared objects the process has mapped, in order of
// their first mapping, blank-separated.
std::string mapped_libraries(pid_t pid)
{
    auto maps = tk::read_file("/proc/" + std::to_string(pid) + "/maps");
    std::string names;
    size_t line = 0;
    while (maps && line < maps->size()) {
        size_t end = maps->find('\n', line);
        if (end == std::string::npos)
            end = maps->size();
        const size_t slash = maps->rfind('/', end);
        // A slash found before this line's start belongs to an earlier line, so this mapping has
        // no path.
        if (slash != std::string::npos && slash > line) {
            const std::string name = maps->substr(slash + 1, end - slash - 1);
            // The blanks around both sides make this a whole-name match: "libc.so" is not taken
            // for a listed "libc.so.6".
            if (name.find(".so") != std::string::npos && (" " + names + " ").find(" " + name + " ") == std::string::npos)
                names += (names.empty() ? "" : " ") + name;
        }
        line = end + 1;
    }
    return names;
}

// The resident kB of the process's mappings, summed by file (the
// anonymous ones by their kind: heap, stack, or none).
std::string resident_by_mapping(pid_t pid)
{
    auto smaps = tk::read_file("/proc/" + std::to_string(pid) + "/smaps");
    std::vector<std::pair<std::string, long>> sums;
    std::string current;
    size_t line = 0;
    while (smaps && line < smaps->size()) {
        size_t end = smaps->find('\n', line);
        if (end == std::string::npos)
            end = smaps->size();
        const std::string text = smaps->substr(line, end - line);
        line = end + 1;
        // The kB count goes to the mapping whose header line was read last; a file mapped in
        // several pieces adds up in one entry.
        if (text.rfind("Rss:", 0) == 0) {
            const long kb = std::atol(text.c_str() + 4);
            auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == current; });
            if (it == sums.end())
                sums.push_back({current, kb});
            else
                it->second += kb;
            continue;
        }
        // A mapping's first line: address range, permissions, offset,
        // device, inode and the name, if any.
        const size_t dash = text.find('-');
        // In a header the address range puts a dash before the first colon, as in "7f00-7f10 r-xp
        // 00000000 08:01 ..."; a line such as "Size: 4 kB" fails here and leaves `current` alone.
        if (dash == std::string::npos || text.find(':') < dash || text.size() < 20 || !std::isxdigit(text[0]))
            continue;
        // Five skips, over range, permissions, offset, device and inode, end at the name. Running
        // out of text on the way means the mapping has none.
        size_t field = 0, at = 0;
        while (field < 5 && at != std::string::npos) {
            at = text.find(' ', at);
            if (at != std::string::npos)
                at = text.find_first_not_of(' ', at);
            ++field;
        }
        current = at == std::string::npos ? "[anonymous]" : text.substr(at);
    }
    std::sort(sums.begin(), sums.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string out;
    for (const auto& [name, kb] : sums)
        if (kb > 0)
            out += "    " + std::to_string(kb) + " kB  " + name + "\n";
    return out;
}

// Runs in the forked child and never returns. Each failing step has its own exit code, which
// measure_run reports as a raw wait status: 121 shows up as 121 * 256 = 30976.
[[noreturn]] void exec_on_slave(const char* slave, const RunPlan& plan)
{
    // "/dev/pts/3" becomes "pts/3". The argument vector points into this string, so it must live
    // until execve.
    const std::string line = std::string(slave).substr(std::strlen("/dev/"));
    // Only a session leader without a controlling terminal can acquire one, so this has to come
    // before TIOCSCTTY.
    if (::setsid() < 0)
        ::_exit(120);
    int tty = ::open(slave, O_RDWR);
    if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0)
        ::_exit(121);
    for (int fd = 0; fd < 3; ++fd)
        if (::dup2(tty, fd) != fd)
            ::_exit(122);
    ::close_range(3, ~0U, 0);
    std::vector<char*> argv, env;
    for (const auto& a : plan.argv)
        argv.push_back(const_cast<char*>(a == "@LINE@" ? line.c_str() : a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : plan.env)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    ::execve(argv[0], argv.data(), env.data());
    ::_exit(127);
}

}  // namespace

RunFigures measure_run(const RunPlan& plan)
{
    RunFigures figures;
    // Marks the figures as failed and returns a copy, so that each error path can return it
    // directly.
    auto fail = [&](const std::string& why, const std::string& transcript) {
        figures.ok = false;
        figures.failure = plan.argv[0] + ": " + why + "\n--- the line showed:\n" + transcript + "\n---";
        return figures;
    };
    // O_NOCTTY keeps the benchmark itself from acquiring the pty as its controlling terminal.
    tk::Fd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    char slave[64];
    if (!master.valid() || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0 ||
        ::ptsname_r(master.get(), slave, sizeof slave) != 0)
        return fail(std::string("no pty: ") + std::strerror(errno), "");
    // Held so that the master never reads EIO while the program reopens
    // its line.
    tk::Fd held(::open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!held.valid())
        return fail(std::string("cannot open the pty: ") + std::strerror(errno), "");

    std::fflush(nullptr);
    const double start = now_ms();
    const pid_t pid = ::fork();
    if (pid < 0)
        return fail(std::string("fork: ") + std::strerror(errno), "");
    if (pid == 0)
        exec_on_slave(slave, plan);
    // The descriptor becomes readable when the child ends, so one poll can wait for output and
    // exit alike.
    tk::Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    std::string transcript;
    size_t answered_at = std::string::npos;  // transcript length when the answer went out
    // An empty prompt or answer counts as already seen, which turns that stage off.
    bool prompt_seen = plan.prompt.empty();
    bool after_seen = plan.answer.empty();
    double answered = 0;
    bool ended = false;
    int status = 0;
    rusage usage{};
    const double deadline = start + plan.timeout_ms;
    while (!ended) {
        pollfd fds[2] = {{master.get(), POLLIN, 0}, {pidfd.get(), POLLIN, 0}};
        // Recomputed on each pass, so steady output cannot push the deadline back.
        const int wait_ms = static_cast<int>(deadline - now_ms());
        if (wait_ms <= 0 || ::poll(fds, pidfd.valid() ? 2 : 1, pidfd.valid() ? wait_ms : 1) < 0) {
            if (wait_ms <= 0 || errno != EINTR) {
                ::kill(pid, SIGKILL);
                ::wait4(pid, &status, 0, &usage);
                return fail("no end within " + std::to_string(plan.timeout_ms) + " ms", transcript);
            }
        }
        if (fds[0].revents & POLLIN) {
            char buffer[4096];
            const ssize_t n = ::read(master.get(), buffer, sizeof buffer);
            if (n > 0)
                transcript.append(buffer, static_cast<size_t>(n));
        }
        // The whole transcript is searched, not just the last read, because the prompt may arrive
        // split over two reads.
        if (!prompt_seen && transcript.find(plan.prompt) != std::string::npos) {
            prompt_seen = true;
            figures.prompt_rss_kb = exact_rss_kb(pid);
            // The kernel's high-water counter can lag behind the exact figure; a peak below the
            // current size would make no sense, so the larger one counts.
            figures.prompt_hwm_kb = std::max(proc_kb(pid, "status", "VmHWM"), figures.prompt_rss_kb);
            figures.libraries = mapped_libraries(pid);
            figures.resident_by_mapping = resident_by_mapping(pid);
            // With nothing to type the run ends here. The kill is deliberate, so the exit status
            // is not checked on this path.
            if (plan.answer.empty()) {
                figures.wall_ms = now_ms() - start;
                ::kill(pid, SIGKILL);
                ::wait4(pid, &status, 0, &usage);
                figures.cpu_ms = ms_of(usage.ru_utime) + ms_of(usage.ru_stime);
                figures.peak_rss_kb = usage.ru_maxrss;
                figures.ok = true;
                return figures;
            }
            // The text after the answer is searched for only from this point, so the same text
            // shown earlier cannot match. The clock is read after the /proc reads, which keeps
            // their cost out of step_ms.
            answered_at = transcript.size();
            answered = now_ms();
            if (::write(master.get(), plan.answer.data(), plan.answer.size()) !=
                static_cast<ssize_t>(plan.answer.size()))
                return fail("cannot type the answer", transcript);
        }
        if (!after_seen && answered_at != std::string::npos &&
            transcript.find(plan.after_answer, answered_at) != std::string::npos) {
            after_seen = true;
            figures.step_ms = now_ms() - answered;
        }
        // Without a process descriptor (an older kernel) the end is polled.
        const bool gone = pidfd.valid() ? (fds[1].revents & POLLIN) != 0
                                        : ::wait4(pid, &status, WNOHANG, &usage) == pid;
        if (gone) {
            // Without a process descriptor the wait4 in the condition above has already reaped the
            // child and filled in `usage`.
            if (pidfd.valid())
                ::wait4(pid, &status, 0, &usage);
            figures.wall_ms = now_ms() - start;
            ended = true;
        }
    }
    // What the program wrote last.
    for (;;) {
        pollfd fd = {master.get(), POLLIN, 0};
        char buffer[4096];
        ssize_t n = 0;
        // The zero time-out matters: with the slave held open, a read from an empty master would
        // block instead of reporting the end.
        if (::poll(&fd, 1, 0) != 1 || (n = ::read(master.get(), buffer, sizeof buffer)) <= 0)
            break;
        transcript.append(buffer, static_cast<size_t>(n));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail("ended with status " + std::to_string(status), transcript);
    if (!prompt_seen)
        return fail("no prompt \"" + plan.prompt + "\"", transcript);
    // The expected text may have arrived only in the final drain, so it is looked for once more.
    if (!after_seen && transcript.find(plan.after_answer, answered_at) == std::string::npos)
        return fail("no \"" + plan.after_answer + "\" after the answer", transcript);
    if (!plan.must_show.empty() && transcript.find(plan.must_show) == std::string::npos)
        return fail("no \"" + plan.must_show + "\" by the end", transcript);
    // Text found only in the drain has no time of its own, so the step runs to the program's end:
    // answered 200 ms after the start in a run of 500 ms gives 300 ms.
    if (!after_seen)
        figures.step_ms = figures.wall_ms - (answered - start);
    figures.cpu_ms = ms_of(usage.ru_utime) + ms_of(usage.ru_stime);
    figures.peak_rss_kb = usage.ru_maxrss;
    figures.ok = true;
    return figures;
}

}  // namespace footprint
