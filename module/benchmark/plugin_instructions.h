// The plug-in's own cost in each dialog's pass, which is the part of a
// pass that reaches a user (the shell the benchmark runs it in is a
// stand-in). The benchmark program runs itself under callgrind once per
// dialog and size, counting instructions during one pass only, and sums
// those run in module.so's own code and in the C and C++ library calls it
// makes; what the stand-in shell runs, and the dynamic loader's first
// lookups of symbols, are left out. Counted instructions, unlike times,
// come out the same on a busy machine, so the figures per binding are held
// to linear growth: at every size within 10 % of the figure at the
// smallest.
#pragma once

#include <string>

#include "callgrind_profile.h"

namespace zdb {

// The instructions of a profile that are the plug-in's own: those run in
// module.so's code and in the calls it makes into the C and C++ libraries.
long long plugin_instructions(const ObjectCosts& costs);

// The option that has the program run one counted pass, "NAME:N": the
// registered pass NAME at N bindings.
inline constexpr char kCountedPassOption[] = "--plugin_instructions_pass=";

// Runs one counted pass (under callgrind, started with instrumentation
// off); the program's exit status.
int run_counted_pass(const std::string& spec);

// Counts each registered pass at each size whose "NAME/N" `filter` selects
// (a regular expression; a leading '-' selects what it does not match; empty:
// everything), running `self` under valgrind, a few at a time, and prints
// the figures per binding. False when a count failed or a figure is more
// than 10 % away from the one at the smallest size.
bool count_plugin_instructions(const std::string& self, const std::string& filter);

}  // namespace zdb
