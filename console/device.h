// The throw-away device inside the console's private namespaces: the demo
// account, the system's PAM service and definitions, the banner, the built
// login program at /bin/login and termline at /sbin/termline, and termline
// on a fresh pty line.
#pragma once

#include <string>

#include "id_range.h"
#include "private_root.h"
#include "process.h"

namespace console {

struct DemoAccount {
    std::string name = "demo";
    std::string password;  // chosen anew for every run
};

// Where the built programs and the shipped sample configuration are.
struct Sources {
    std::string bin_dir;   // termline and login
    std::string dist_dir;  // pam.d/login and login.defs
};

// What bounds the device's storage and memory.
struct Limits {
    unsigned tmpfs_mib = 64;    // each file system of its own (/tmp, /home, /run, ...)
    unsigned memory_mib = 512;  // its processes together, with what they keep on those
};

struct DeviceSetup {
    Sources sources;
    DemoAccount account;
    IdRange ids;  // from choose_id_range
    Limits limits;
};

// A password of `length` characters that are easy to read and type.
std::string random_password(size_t length = 10);

// The device's private root: /etc an overlay; /run, /var/log, /tmp,
// /var/tmp, /home and /dev private and of the size the limits give; the
// rest of the machine read-only; the terminals of its devpts in the group
// tty of the device's IDs.
tk::PrivateRootOptions device_root(const DeviceSetup& setup);

// Builds the private root (this process must be the machine's root and PID
// 1 of fresh mount, UTS, IPC, network and PID namespaces) and everything the
// chain needs inside it, and hands the device's own files to its IDs. On
// failure returns false with the reason in `error`.
bool prepare_device(const DeviceSetup& setup, std::string& error);

// The host name the device shows in its prompts.
inline const std::string device_hostname = "device";

// Where the device has the built termline.
inline const std::string termline_path = "/sbin/termline";

// Starts termline as root on the pty's line with its default login program.
tk::Process start_termline(const tk::Pty& pty, const std::string& term);

}  // namespace console
