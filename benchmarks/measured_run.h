// One measured run of a program on a new pty: started as its session
// leader with the pty as controlling terminal and standard descriptors, the
// way a line's program starts, with the times and memory figures the
// benchmark compares.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace footprint {

struct RunFigures {
    bool ok = false;
    std::string failure;       // what went wrong, with the pty's transcript
    double wall_ms = 0;        // start to end (or to the last expected text)
    double step_ms = 0;        // from the answer sent to the text after it
    double cpu_ms = 0;         // user and system time, reaped children included
    long peak_rss_kb = 0;      // largest resident set, reaped children included
    long prompt_rss_kb = 0;    // resident set at the prompt, from the page tables
    long prompt_hwm_kb = 0;    // largest resident set so far, at the prompt
    std::string libraries;     // the shared objects mapped at the prompt
    // Resident kB of each file (or kind of anonymous memory) mapped at the
    // prompt, largest first, one "  kB  name" line each.
    std::string resident_by_mapping;
};

struct RunPlan {
    // argv[0] is the program's path; an argument "@LINE@" is replaced by
    // the pty's name below /dev ("pts/3"), for programs that open their
    // line themselves.
    std::vector<std::string> argv;
    std::vector<std::string> env;
    // The text the program shows when it waits for input; empty when it
    // does not wait.
    std::string prompt;
    // What to type at the prompt and the text that shows the answer took
    // effect; `answer` empty means the program is ended at its prompt.
    std::string answer;
    std::string after_answer;
    // Text the run must have shown by its end (the session's shell).
    std::string must_show;
    int timeout_ms = 60000;
};

// Starts the program on a new pty and follows the plan: the memory figures
// of the process when the prompt appears, the time from the answer to the
// text after it, and for a program that ends by itself the wall and CPU
// time and peak resident set of the whole run (its session children
// included) when it has ended. A program left at its prompt is killed; its
// wall time is the time to the prompt.
RunFigures measure_run(const RunPlan& plan);

}  // namespace footprint
