/*
 * Reads back the key=value reports found as .rec files in /tmp/recorder and turns them into
 * Recording objects. wait_recording() polls recordings(), which loads each file and keeps those
 * parse_recording() finds complete, oldest first. A report still being written lacks its "end"
 * key, so it is passed over and picked up by a later poll.
 */
#include "recorder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "clock.h"
#include "files.h"
#include "sandbox.h"

namespace tk {

namespace {

// Lets a value with line breaks fit on one line: backslash and n give a newline, a backslash
// before another character gives that character, and a lone one at the end stays. A single pass
// keeps an escaped backslash followed by n from becoming a newline.
std::string unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            ++i;
            out += s[i] == 'n' ? '\n' : s[i];
        } else {
            out += s[i];
        }
    }
    return out;
}

// Decimal only, with empty items dropped: "4,,5" gives 4 and 5.
std::vector<unsigned long> numbers(const std::string& s)
{
    std::vector<unsigned long> out;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, ','))
        if (!item.empty())
            out.push_back(std::strtoul(item.c_str(), nullptr, 10));
    return out;
}

}  // namespace

std::optional<std::string> Recording::getenv(const std::string& name) const
{
    // The size test keeps the index of '=' in range, and the '=' test stops PATH from matching
    // "PATHX=1". "PATH=" gives an empty string, not nullopt.
    for (const auto& e : env)
        if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=')
            return e.substr(name.size() + 1);
    return std::nullopt;
}

std::string recorder_program()
{
    return kit_program("recorder");
}

bool set_recorder_mode(const std::string& mode)
{
    return write_file("/tmp/recorder/mode", mode, 0644);
}

bool parse_recording(const std::string& text, Recording& r)
{
    r = Recording{};
    r.raw = text;
    std::stringstream ss(text);
    std::string line;
    bool complete = false;
    while (std::getline(ss, line)) {
        // Splits at the first '=' only, so "env=HOME=/root" keeps "HOME=/root" as its value. A
        // line without '=' is skipped, even a bare "end".
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = unescape(line.substr(eq + 1));
        auto nums = numbers(value);
        // Modes are read as decimal too: a tty_mode of 0620 has to arrive as 400.
        auto n0 = nums.empty() ? 0UL : nums[0];
        if (key == "pid") r.pid = static_cast<pid_t>(n0);
        else if (key == "ppid") r.ppid = static_cast<pid_t>(n0);
        else if (key == "sid") r.sid = static_cast<pid_t>(n0);
        else if (key == "arg") r.argv.push_back(value);
        else if (key == "uid" && nums.size() == 3) { r.ruid = static_cast<uid_t>(nums[0]); r.euid = static_cast<uid_t>(nums[1]); r.suid = static_cast<uid_t>(nums[2]); }
        else if (key == "gid" && nums.size() == 3) { r.rgid = static_cast<gid_t>(nums[0]); r.egid = static_cast<gid_t>(nums[1]); r.sgid = static_cast<gid_t>(nums[2]); }
        else if (key == "groups") for (auto g : nums) r.groups.push_back(static_cast<gid_t>(g));
        else if (key == "cwd") r.cwd = value;
        else if (key == "umask") r.umask = static_cast<mode_t>(n0);
        else if (key == "env") r.env.push_back(value);
        else if (key == "tty") { r.on_tty = true; r.tty = value; }
        else if (key == "tty_uid") r.tty_uid = static_cast<uid_t>(n0);
        else if (key == "tty_gid") r.tty_gid = static_cast<gid_t>(n0);
        else if (key == "tty_mode") r.tty_mode = static_cast<mode_t>(n0);
        else if (key == "iflag") r.tio.c_iflag = static_cast<tcflag_t>(n0);
        else if (key == "oflag") r.tio.c_oflag = static_cast<tcflag_t>(n0);
        else if (key == "cflag") r.tio.c_cflag = static_cast<tcflag_t>(n0);
        else if (key == "lflag") r.tio.c_lflag = static_cast<tcflag_t>(n0);
        else if (key == "cc") for (size_t i = 0; i < nums.size() && i < NCCS; ++i) r.tio.c_cc[i] = static_cast<cc_t>(nums[i]);
        else if (key == "ispeed") r.ispeed = static_cast<speed_t>(n0);
        else if (key == "ospeed") r.ospeed = static_cast<speed_t>(n0);
        else if (key == "end") complete = true;
    }
    // `r` holds whatever was parsed even when the result is false.
    return complete;
}

std::vector<Recording> recordings()
{
    std::vector<std::pair<long, Recording>> found;
    DIR* dir = ::opendir("/tmp/recorder");
    if (!dir)
        return {};
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        // Skips hidden names and a bare ".rec".
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".rec") != 0 || name[0] == '.')
            continue;
        std::string path = "/tmp/recorder/" + name;
        auto text = read_file(path);
        Recording r;
        struct stat st{};
        if (text && parse_recording(*text, r) && ::stat(path.c_str(), &st) == 0)
            found.emplace_back(st.st_mtim.tv_sec * 1000000000L + st.st_mtim.tv_nsec, r);
    }
    ::closedir(dir);
    // Compares modification times in nanoseconds; equal times keep the directory's order.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Recording> out;
    for (auto& f : found)
        out.push_back(f.second);
    return out;
}

// A pid of 0 takes the newest report, including one that was there before the call; otherwise the
// oldest report with that pid is returned. The directory is read at least once, even with a
// time-out of 0.
std::optional<Recording> wait_recording(pid_t pid, int timeout_ms)
{
    long deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        auto all = recordings();
        if (pid == 0 && !all.empty())
            return all.back();
        for (const auto& r : all)
            if (pid != 0 && r.pid == pid)
                return r;
        if (monotonic_ms() > deadline)
            return std::nullopt;
        ::usleep(5000);
    }
}

}  // namespace tk
