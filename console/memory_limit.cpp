/*
 * Bounds the memory of a group of processes by finding the caller's cgroup through /proc, making a
 * child cgroup there or beside it, and writing the limits into it. The directory is remembered
 * only once its limits are written, so an empty dir_ means there is nothing to count or remove. A
 * process can enter only after create has succeeded, and the kill count has to be read before the
 * destructor removes the directory.
 */
#include "memory_limit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "fd.h"
#include "files.h"

namespace console {

namespace {

std::vector<std::string> split(const std::string& text, char by)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, by))
        out.push_back(item);
    return out;
}

// Compares whole items, so "memory" is not found inside a longer name.
bool has_item(const std::string& list, const std::string& item)
{
    for (const auto& i : split(list, ','))
        if (i == item)
            return true;
    return false;
}

bool has_word(const std::string& text, const std::string& word)
{
    std::istringstream in(text);
    std::string w;
    while (in >> w)
        if (w == word)
            return true;
    return false;
}

// The directory of the caller's own cgroup on the hierarchy that has the
// memory controller: v1 when the machine mounts one, else v2.
bool own_cgroup(std::string& top, std::string& dir, bool& v2, std::string& error)
{
    std::string v1_path, v2_path;
    bool v1_found = false, v2_found = false;
    std::ifstream cgroups("/proc/self/cgroup");
    std::string line;
    while (std::getline(cgroups, line)) {
        // hierarchy-ID:controller-list:path
        size_t first = line.find(':');
        // In "5:memory:/user" the colons are at 1 and 8, which gives the controllers "memory" and
        // the path "/user". Without a first colon the second search is skipped, as npos + 1 would
        // wrap to 0.
        size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        std::string controllers = line.substr(first + 1, second - first - 1);
        // The v2 hierarchy is the line with ID 0 and no controllers, as in "0::/user".
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            v2_path = line.substr(second + 1);
            v2_found = true;
        } else if (has_item(controllers, "memory")) {
            v1_path = line.substr(second + 1);
            v1_found = true;
        }
    }
    std::ifstream mounts("/proc/self/mountinfo");
    while (std::getline(mounts, line)) {
        // id parent major:minor root mount-point options [fields] - type source super-options
        std::istringstream in(line);
        std::string id, parent, dev, root, point, options, word, type, source, super;
        in >> id >> parent >> dev >> root >> point >> options;
        // The number of optional fields varies from mount to mount, so the type is found by
        // reading up to the lone "-".
        while (in >> word && word != "-") {
        }
        in >> type >> source >> super;
        const std::string* path = nullptr;
        // Once a v1 hierarchy has the memory controller, a v2 mount is not considered, even if no
        // matching v1 mount turns up.
        if (v1_found && type == "cgroup" && has_item(super, "memory"))
            path = &v1_path;
        else if (!v1_found && v2_found && type == "cgroup2")
            path = &v2_path;
        if (path == nullptr)
            continue;
        // The path is relative to the hierarchy's root, which the mount may not show whole.
        if (path->compare(0, root.size(), root) != 0)
            continue;
        // With path "/a/b", root "/a" and mount point "/m", rest is "/b" and dir "/m/b". When path
        // and root are equal, dir comes out the same as top, which create uses to recognise the
        // top of the mount.
        std::string rest = root == "/" ? *path : path->substr(root.size());
        top = point;
        dir = point + (rest == "/" ? "" : rest);
        v2 = path == &v2_path;
        return true;
    }
    error = "no cgroup hierarchy with the memory controller is mounted";
    return false;
}

bool write_value(const std::string& path, const std::string& value, std::string& error)
{
    tk::Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    // The value goes out in a single write, and a short write counts as a failure.
    if (!fd.valid() || ::write(fd.get(), value.data(), value.size()) != static_cast<ssize_t>(value.size())) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

}  // namespace

bool MemoryLimit::create(unsigned mib, std::string& error)
{
    std::string top, own;
    bool v2 = false;
    if (!own_cgroup(top, own, v2, error))
        return false;
    std::string above = own;
    if (v2) {
        // A v2 cgroup's children get the controller only where it hands it
        // on, which a cgroup that holds processes (the console's own, unless
        // it is the root) cannot: then the device goes beside it.
        auto hands_on = [](const std::string& dir) {
            return has_word(tk::read_file(dir + "/cgroup.subtree_control").value_or(""), "memory");
        };
        // Left empty at the top of the mount, so that the search never climbs out of the cgroup
        // filesystem.
        std::string parent = own == top ? "" : own.substr(0, own.rfind('/'));
        if (!hands_on(own) && (parent.empty() || !hands_on(parent))) {
            error = "neither " + own + " nor the cgroup above it hands the memory controller on";
            return false;
        }
        if (!hands_on(own))
            above = parent;
    }
    // The process ID keeps consoles that run at the same time apart; a directory already there
    // makes mkdir fail, and with it create.
    std::string dir = above + "/console-device." + std::to_string(::getpid());
    if (::mkdir(dir.c_str(), 0755) != 0) {
        error = "cannot create " + dir + ": " + std::strerror(errno);
        return false;
    }
    // Widened before the shift, since 4096 MiB is already 2^32 bytes. On v2 the swap limit counts
    // swap alone and so is 0; on v1 memsw counts memory plus swap and gets the same bytes, after
    // the memory limit because it may not be below it.
    const std::string bytes = std::to_string(static_cast<uint64_t>(mib) << 20);
    // Memory and swap together stay within the limit.
    bool ok = v2 ? write_value(dir + "/memory.max", bytes, error) &&
                       (!exists(dir + "/memory.swap.max") || write_value(dir + "/memory.swap.max", "0", error))
                 : write_value(dir + "/memory.limit_in_bytes", bytes, error) &&
                       (!exists(dir + "/memory.memsw.limit_in_bytes") ||
                        write_value(dir + "/memory.memsw.limit_in_bytes", bytes, error));
    // The destructor knows nothing of this directory yet, so it is removed here; error keeps the
    // reason of the failed write.
    if (!ok) {
        ::rmdir(dir.c_str());
        return false;
    }
    dir_ = dir;
    v2_ = v2;
    mib_ = mib;
    return true;
}

bool MemoryLimit::enter(std::string& error) const
{
    return write_value(dir_ + "/cgroup.procs", std::to_string(::getpid()), error);
}

unsigned long MemoryLimit::oom_kills() const
{
    if (dir_.empty())
        return 0;
    // Both files hold lines of a key and a number, such as "oom_kill 2". Keys are compared whole,
    // so v1's "oom_kill_disable" is not taken for the count; an unreadable file counts as 0.
    std::istringstream in(tk::read_file(dir_ + (v2_ ? "/memory.events" : "/memory.oom_control")).value_or(""));
    std::string key;
    unsigned long value = 0;
    while (in >> key >> value)
        if (key == "oom_kill")
            return value;
    return 0;
}

// Only EBUSY is retried, up to 200 times at 10 ms, so the wait is at most about two seconds; after
// that the directory is left in place.
MemoryLimit::~MemoryLimit()
{
    if (dir_.empty())
        return;
    // The device's last processes may still be on their way out.
    for (int tries = 0; ::rmdir(dir_.c_str()) != 0 && errno == EBUSY && tries < 200; ++tries)
        ::usleep(10000);
}

}  // namespace console
