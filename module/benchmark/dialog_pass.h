// One pass of a dialog's benchmark: what its timed benchmark repeats, and
// what the count of the plug-in's own instructions runs once per size
// under callgrind. Each dialog's benchmark file registers its pass.
#pragma once

#include <vector>

namespace zdb {

// The numbers of bindings every dialog's benchmark runs at.
inline constexpr int kSizes[] = {1000, 8000, 32000};

struct DialogPass {
    const char* benchmark;  // the timed benchmark's name
    int bindings_per_size;  // bindings a size of N loads, per N
    // Brings the host and the module to where a timed pass starts, at a
    // size of N; false, having said why on standard error, when the module
    // cannot start.
    bool (*prepare)(int n);
    // The pass itself.
    void (*run)();
    // Shuts the module down and resets the host.
    void (*finish)();
};

// Adds a pass to the count; true, so that a constant can register it.
bool register_pass(const DialogPass& pass);
const std::vector<DialogPass>& registered_passes();

}  // namespace zdb
