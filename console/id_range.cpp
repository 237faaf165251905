/*
 * Picks the machine IDs that stand for the device's IDs and writes them into the kernel's maps.
 * choose_id_range takes a start from each subordinate ID file, or the fixed start, checks that the
 * range fits, and then searches the account and group databases for an ID inside it. The range it
 * fills in is what write_id_maps later needs, once the target process is in its new user
 * namespace. Failures come back as false with the reason in the error string.
 */
#include "id_range.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>
#include <string_view>
#include <vector>

#include "fd.h"
#include "files.h"

namespace console {

namespace {

struct SubordinateRange {
    std::string owner;
    unsigned long start = 0;
    unsigned long count = 0;
};

// Accepts a number only when the digits fill the whole text: "65536x" stops early, "-5" has no
// digit to start with for an unsigned type, and a value too large sets ec.
bool read_number(std::string_view text, unsigned long& out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

std::vector<SubordinateRange> subordinate_ranges(const std::string& text)
{
    std::vector<SubordinateRange> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t first = line.find(':');
        // Without a first colon this is npos as well, so the one test of `second` below covers
        // lines with no colon and with one.
        size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        SubordinateRange r;
        if (second == std::string::npos || first == 0)
            continue;
        r.owner = line.substr(0, first);
        std::string_view rest(line);
        // A fourth field makes the count unreadable, since the text after the second colon then
        // holds another colon.
        if (!read_number(rest.substr(first + 1, second - first - 1), r.start) ||
            !read_number(rest.substr(second + 1), r.count) || r.count == 0)
            continue;
        out.push_back(r);
    }
    return out;
}

bool overlaps(unsigned long a_start, unsigned long a_count, unsigned long b_start, unsigned long b_count)
{
    // Both ranges exclude their end, so ranges that merely touch do not overlap: 90 with count 10
    // ends at 99 and misses a range from 100, while count 11 reaches it.
    return a_start < b_start + b_count && b_start < a_start + a_count;
}

// The start for one kind of ID: root's subordinate range, or the fixed one
// when no other account's subordinate IDs overlap it.
bool pick_start(const char* file, unsigned long& start, std::string& error)
{
    // A file that cannot be read counts as empty, which leads to the fixed start.
    std::string text = tk::read_file(file).value_or("");
    if (auto own = root_subordinate_start(text)) {
        start = *own;
        return true;
    }
    if (auto owner = other_subordinate_owner(text, fixed_id_base)) {
        error = std::string(file) + " gives " + *owner + " IDs of the device's fixed range from " +
                std::to_string(fixed_id_base);
        return false;
    }
    start = fixed_id_base;
    return true;
}

bool in_range(unsigned long id, unsigned long start)
{
    // The first test keeps the unsigned subtraction from wrapping for IDs below the start.
    return id >= start && id - start < IdRange::count;
}

// No account or group of the machine may have an ID in the range.
bool range_unused(const IdRange& range, std::string& error)
{
    ::setpwent();
    while (passwd* pw = ::getpwent()) {
        // The primary group is checked here too, because an account may name a group ID that has
        // no entry in the group database.
        if (in_range(pw->pw_uid, range.uid_base) || in_range(pw->pw_gid, range.gid_base)) {
            error = "the account " + std::string(pw->pw_name) + " has an ID in the device's range";
            ::endpwent();
            return false;
        }
    }
    ::endpwent();
    ::setgrent();
    while (group* gr = ::getgrent()) {
        if (in_range(gr->gr_gid, range.gid_base)) {
            error = "the group " + std::string(gr->gr_name) + " has an ID in the device's range";
            ::endgrent();
            return false;
        }
    }
    ::endgrent();
    return true;
}

bool write_map(pid_t pid, const char* which, unsigned long base, std::string& error)
{
    std::string path = "/proc/" + std::to_string(pid) + "/" + which;
    // For a base of 100000 the line is "0 100000 65536": first ID inside, first ID outside,
    // length.
    std::string map = "0 " + std::to_string(base) + " " + std::to_string(IdRange::count) + "\n";
    // The kernel takes a map in one write only.
    tk::Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.valid() || ::write(fd.get(), map.data(), map.size()) != static_cast<ssize_t>(map.size())) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

std::optional<unsigned long> root_subordinate_start(const std::string& text)
{
    // Ranges that are too small are passed over, and the first large enough in file order wins.
    for (const auto& r : subordinate_ranges(text))
        if ((r.owner == "root" || r.owner == "0") && r.count >= IdRange::count)
            return r.start;
    return std::nullopt;
}

std::optional<std::string> other_subordinate_owner(const std::string& text, unsigned long start)
{
    for (const auto& r : subordinate_ranges(text))
        if (r.owner != "root" && r.owner != "0" && overlaps(r.start, r.count, start, IdRange::count))
            return r.owner;
    return std::nullopt;
}

bool choose_id_range(IdRange& range, std::string& error)
{
    unsigned long uid_start = 0, gid_start = 0;
    // The two starts are chosen independently and may differ, for example when only one file gives
    // root a range.
    if (!pick_start("/etc/subuid", uid_start, error) || !pick_start("/etc/subgid", gid_start, error))
        return false;
    // The last ID of the range must still be a valid one (not -1).
    for (unsigned long start : {uid_start, gid_start})
        if (start == 0 || start > 0xfffffffeUL - IdRange::count) {
            error = "the device's ID range from " + std::to_string(start) + " does not fit";
            return false;
        }
    // The check above has bounded both starts, so narrowing them to 32 bits loses nothing.
    range.uid_base = static_cast<uid_t>(uid_start);
    range.gid_base = static_cast<gid_t>(gid_start);
    return range_unused(range, error);
}

bool write_id_maps(pid_t pid, const IdRange& range, std::string& error)
{
    // The group map is tried only after the user map was written. The caller must let the process
    // wait until both are in place, since it cannot become the device's root before.
    return write_map(pid, "uid_map", range.uid_base, error) && write_map(pid, "gid_map", range.gid_base, error);
}

}  // namespace console
