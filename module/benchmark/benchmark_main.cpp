// The main of the dialogs' benchmark program. It runs the benchmarks as
// Google Benchmark's own main does (same flags, same display), then prints
// how each dialog's CPU time grows with the number of bindings, from this
// run's own measurements: t(8000)/t(1000) and t(32000)/t(8000). Linear
// work gives 8 and 4. With --benchmark_repetitions the ratios are those of
// the medians. These times are mostly the stand-in shell's and are shown
// for information.
//
// Then it counts the instructions the plug-in itself runs in one pass of
// each dialog at each size, under callgrind (plugin_instructions.h), and
// prints them per binding: the part of a pass that reaches a user, held to
// linear growth. --plugin_instructions=false leaves the count out.
//
// It exits with 1 when a benchmark reported an error, a count failed or
// the plug-in's instructions per binding grow by more than 10 %.
//
// Repetitions of the sizes are run interleaved in random order unless
// --benchmark_enable_random_interleaving says otherwise: on a shared
// machine a slow minute then falls on every size alike instead of on
// whichever size was running, which would skew the ratios.
//
// The program has the C library's allocator keep what the process frees:
// the mouse benchmark resets the whole host before each timed pass (with
// the timing stopped), and by default the allocator hands much of the
// memory that reset frees back to the kernel, so the timed pass that
// follows paid for the kernel to give it pages again (at 32,000 bindings
// about 600 page faults a pass, none at 1,000), by an amount that
// depended on which benchmarks ran before it in the process (the
// allocator moves its thresholds as it goes).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plugin_instructions.h"

namespace {

// Hands every report on to the usual display and keeps each benchmark's
// CPU times per size.
class ScalingReporter : public benchmark::BenchmarkReporter {
public:
    explicit ScalingReporter(benchmark::BenchmarkReporter* display) : display_(display) {}

    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        display_->ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed_ = true;
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;  // the other aggregates, and the complexity fits over all sizes
            Times& t = benchmarks_[run.run_name.function_name][std::atol(run.run_name.args.c_str())];
            if (median)
                t.median = run.GetAdjustedCPUTime();
            else
                t.runs.push_back(run.GetAdjustedCPUTime());
        }
    }

    void Finalize() override { display_->Finalize(); }

    bool failed() const { return failed_; }

    void print_ratios() const
    {
        for (const auto& [name, sizes] : benchmarks_) {
            std::printf("%s CPU time:", name.c_str());
            ratio(sizes, 8000, 1000);
            ratio(sizes, 32000, 8000);
            std::printf("\n");
        }
    }

private:
    struct Times {
        std::vector<double> runs;  // one per repetition
        double median = -1;        // as the library aggregated it, if it did
    };
    using Sizes = std::map<long, Times>;

    static double median(const Times& t)
    {
        if (t.median >= 0)
            return t.median;
        std::vector<double> v = t.runs;
        if (v.empty())
            return -1;
        std::sort(v.begin(), v.end());
        const size_t half = v.size() / 2;
        return v.size() % 2 ? v[half] : (v[half - 1] + v[half]) / 2;
    }

    static void ratio(const Sizes& sizes, long larger, long smaller)
    {
        auto a = sizes.find(larger);
        auto b = sizes.find(smaller);
        const double ta = a == sizes.end() ? -1 : median(a->second);
        const double tb = b == sizes.end() ? -1 : median(b->second);
        if (ta < 0 || tb <= 0)
            std::printf("  t(%ld)/t(%ld) -", larger, smaller);
        else
            std::printf("  t(%ld)/t(%ld) %.2f", larger, smaller, ta / tb);
    }

    benchmark::BenchmarkReporter* display_;  // the library's own, not ours to free
    std::map<std::string, Sizes> benchmarks_;
    bool failed_ = false;
};

// Freed memory stays with the process and only blocks of 16 MiB or more
// are mapped on their own, whatever ran before.
void keep_freed_memory()
{
#if defined(M_TRIM_THRESHOLD) && defined(M_MMAP_THRESHOLD)
    if (mallopt(M_TRIM_THRESHOLD, 1 << 30) != 1 || mallopt(M_MMAP_THRESHOLD, 16 << 20) != 1)
        std::fprintf(stderr, "cannot fix the allocator's thresholds: times may include page faults\n");
#endif
}

// The path of this program, for running it again under valgrind.
std::string own_path()
{
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<size_t>(n) >= path.size())
        return {};
    path.resize(static_cast<size_t>(n));
    return path;
}

bool starts(const char* arg, const char* prefix)
{
    return std::strncmp(arg, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    static const char interleave[] = "--benchmark_enable_random_interleaving";
    static const char count_option[] = "--plugin_instructions=";
    static const char filter_option[] = "--benchmark_filter=";
    static const char list_option[] = "--benchmark_list_tests";
    std::vector<char*> args;
    bool chosen = false;
    bool count = true;
    std::string filter;
    keep_freed_memory();
    for (int i = 0; i < argc; i++) {
        char* a = argv[i];
        if (starts(a, zdb::kCountedPassOption))
            return zdb::run_counted_pass(a + std::strlen(zdb::kCountedPassOption));
        if (starts(a, count_option)) {
            const std::string v = a + std::strlen(count_option);
            if (v != "true" && v != "false") {
                std::fprintf(stderr, "%s: %s takes true or false\n", argv[0], count_option);
                return 1;
            }
            count = v == "true";
            continue;
        }
        if (starts(a, filter_option))
            filter = a + std::strlen(filter_option);
        if (std::strcmp(a, list_option) == 0 || std::strcmp(a, "--benchmark_list_tests=true") == 0)
            count = false;  // names only
        chosen = chosen || starts(a, interleave);
        args.push_back(a);
    }
    std::string by_default = std::string(interleave) + "=true";
    if (!chosen)
        args.push_back(by_default.data());
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ScalingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.print_ratios();
    bool counted = true;
    if (count) {
        std::fflush(stdout);
        const std::string self = own_path();
        if (self.empty())
            std::fprintf(stderr, "plug-in instructions: cannot find this program's own path\n");
        counted = !self.empty() && zdb::count_plugin_instructions(self, filter);
    }
    return reporter.failed() || !counted ? 1 : 0;
}
