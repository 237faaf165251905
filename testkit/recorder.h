// Reading what the recorder program wrote (see recorder_main.cpp).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tk {

struct Recording {
    pid_t pid = 0;
    pid_t ppid = 0;
    pid_t sid = 0;
    std::vector<std::string> argv;
    uid_t ruid = 0, euid = 0, suid = 0;
    gid_t rgid = 0, egid = 0, sgid = 0;
    std::vector<gid_t> groups;
    std::string cwd;
    mode_t umask = 0;
    std::vector<std::string> env;  // in the order the program had them
    bool on_tty = false;
    std::string tty;
    uid_t tty_uid = 0;
    gid_t tty_gid = 0;
    mode_t tty_mode = 0;
    termios tio{};  // c_iflag, c_oflag, c_cflag, c_lflag and c_cc
    speed_t ispeed = 0, ospeed = 0;
    std::string raw;

    std::optional<std::string> getenv(const std::string& name) const;
};

// Path of the recorder program.
std::string recorder_program();
// Sets what the recorder does after recording: "exit N" or "wait".
bool set_recorder_mode(const std::string& mode);
// Every recording present now, oldest first.
std::vector<Recording> recordings();
// Waits for the recording of `pid`; with pid 0, for any (the newest is returned).
std::optional<Recording> wait_recording(pid_t pid = 0, int timeout_ms = 10000);
bool parse_recording(const std::string& text, Recording& out);

}  // namespace tk
