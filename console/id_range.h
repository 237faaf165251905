// The user and group IDs of the machine that the device's user namespace
// maps its own IDs 0 to 65535 onto. No account or group of the machine may
// use them, so that nothing the device's root or users own is the machine's.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace console {

struct IdRange {
    static constexpr unsigned count = 65536;
    uid_t uid_base = 0;
    gid_t gid_base = 0;
};

// Where the range starts when the machine gives root no subordinate IDs.
constexpr unsigned long fixed_id_base = 1879048192;  // 0x70000000

// The start of the first range of at least IdRange::count IDs that a
// subordinate ID file ("name:start:count" lines) gives to root (by name or
// as 0); none when it gives root none. Lines that do not have that form are
// skipped.
std::optional<unsigned long> root_subordinate_start(const std::string& text);

// Some account other than root that `text` gives subordinate IDs overlapping
// [start, start + IdRange::count), or none.
std::optional<std::string> other_subordinate_owner(const std::string& text, unsigned long start);

// Root's subordinate ranges from /etc/subuid and /etc/subgid, or the fixed
// range for what they do not give. Fails, with the reason, when an account
// or group of the machine has an ID in the range, or when the fixed range
// overlaps another account's subordinate IDs.
bool choose_id_range(IdRange& range, std::string& error);

// Writes the maps of the user namespace of process `pid`: the IDs 0 to
// IdRange::count - 1 inside onto the range.
bool write_id_maps(pid_t pid, const IdRange& range, std::string& error);

}  // namespace console
