// The device's memory bound: a memory cgroup that holds every process of
// the device, below the caller's own cgroup (on cgroup v2, beside it where
// the caller's own cannot have children with the memory controller). The pages of the device's tmpfs mounts
// count against it too. When the device's processes need more, the kernel
// ends one of them (the largest) and counts it.
#pragma once

#include <cstdint>
#include <string>

namespace console {

class MemoryLimit {
public:
    MemoryLimit() = default;
    MemoryLimit(const MemoryLimit&) = delete;
    MemoryLimit& operator=(const MemoryLimit&) = delete;
    // Removes the cgroup, waiting briefly for its last processes to go.
    ~MemoryLimit();

    // Creates the cgroup with a limit of `mib` MiB, swap included, on the
    // memory controller of cgroup v1 or, where the caller's cgroup or the
    // one above it hands the controller on to its children, of cgroup v2.
    // On failure returns false with the reason in `error`.
    bool create(unsigned mib, std::string& error);
    // Moves the calling process into the cgroup; its children follow.
    bool enter(std::string& error) const;
    // The number of processes the kernel has ended in the cgroup for want
    // of memory.
    unsigned long oom_kills() const;
    bool active() const { return !dir_.empty(); }
    unsigned mib() const { return mib_; }

private:
    std::string dir_;
    bool v2_ = false;
    unsigned mib_ = 0;
};

}  // namespace console
