// Starting programs under test: with chosen credentials, environment,
// preloads and standard descriptors, optionally on a new pty as their
// controlling terminal; waiting for them with a time-out.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fd.h"

namespace tk {

struct ExitStatus {
    bool exited = false;    // ended by exit(); `code` is valid
    int code = -1;
    int signal = 0;         // ended by this signal
    bool timed_out = false; // still running at the deadline (then killed)
};

std::string describe(const ExitStatus& s);

struct SpawnOptions {
    std::vector<std::string> argv;
    std::string path;                             // program to run; argv[0] when empty
    std::optional<std::vector<std::string>> env;  // NAME=VALUE list; inherited when unset
    std::vector<std::string> preload;             // added as LD_PRELOAD
    std::optional<uid_t> uid;                     // real, effective and saved
    std::optional<gid_t> gid;
    std::vector<gid_t> groups;                    // supplementary groups with uid/gid
    std::string cwd;
    int stdin_fd = -1;                            // -1: /dev/null unless on a pty
    int stdout_fd = -1;                           // -1: inherited unless on a pty
    int stderr_fd = -1;
    bool new_session = true;
    mode_t umask = 022;
    std::function<void()> in_child;               // last step before exec
};

class Process {
public:
    Process() = default;
    explicit Process(pid_t pid) : pid_(pid) {}
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    Process(Process&& o) noexcept;
    Process& operator=(Process&& o) noexcept;
    ~Process();  // kills and reaps a process still running

    pid_t pid() const { return pid_; }
    bool running();
    ExitStatus wait(int timeout_ms = 10000);
    void signal(int sig);

private:
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
};

Process spawn(const SpawnOptions& options);

// Runs a program to its end with stdout/stderr captured.
struct RunResult {
    ExitStatus status;
    std::string out;
    std::string err;
};
RunResult run(SpawnOptions options, const std::string& input = "", int timeout_ms = 10000);

// A pty pair in the current /dev/pts. The master stays with the test.
class Pty {
public:
    // Opens a new pair; `keep_slave` keeps a descriptor to the slave so the
    // master never sees EIO between programs.
    bool open(bool keep_slave = true);
    int master() const { return master_.get(); }
    const std::string& slave_path() const { return slave_path_; }  // "/dev/pts/N"
    std::string line_name() const;                                  // "pts/N"
    void close_slave() { slave_.reset(); }
    // Hangs the line up for every program that has the slave open.
    void close_master() { master_.reset(); }

    // Starts a program with the slave as its controlling terminal and as
    // descriptors 0, 1 and 2 (unless the options name other descriptors).
    Process spawn(SpawnOptions options);

    // Reads until `text` has appeared in the output since the last expect.
    bool expect(const std::string& text, int timeout_ms = 5000);
    // Sends bytes to the program.
    bool send(const std::string& bytes);
    // Reads what arrives within `timeout_ms` (stops early at `max` bytes).
    std::string read_for(int timeout_ms, size_t max = 1 << 20);
    // Everything read so far, and the part after the last successful expect.
    const std::string& transcript() const { return transcript_; }
    std::string unread() const { return transcript_.substr(consumed_); }

private:
    bool read_some(int timeout_ms);
    Fd master_;
    Fd slave_;
    std::string slave_path_;
    std::string transcript_;
    size_t consumed_ = 0;
};

// Copies `program` to a tmpfs inside the sandbox as root:root mode 04755 and
// returns the copy's path (set-user-ID root programs are run from there).
std::string install_setuid_copy(const std::string& program, const std::string& name = "");

}  // namespace tk
