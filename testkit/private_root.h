// A throw-away copy of the system paths the programs touch, built inside
// private mount and UTS namespaces: /etc as an overlay on the machine's own,
// fresh tmpfs on /run, /var/log, /tmp and /home, a private /dev with its own
// devpts; on request the rest of the machine read-only.
// Free of GoogleTest, so programs other than the tests can use it too.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tk {

struct PrivateRootOptions {
    std::string hostname = "testhost";
    std::string domainname = "example.net";
    // Directories (absolute) that must stay reachable even when they live
    // below one the private root covers (a checkout under /tmp or /home):
    // held open before the covering mounts and bound back in afterwards.
    std::vector<std::string> keep_reachable;
    // The rest of the machine read-only: every mount of the machine (in this
    // mount namespace only) and the kernel settings under /proc/sys, with a
    // private tmpfs on /var/tmp besides the other private places, so that
    // nothing written inside reaches the machine.
    bool read_only_machine = false;
    // Group of the terminals of the private devpts.
    gid_t tty_gid = 5;
    // Size of each private tmpfs (those of /etc's overlay and of /dev
    // included), as tmpfs takes it ("64m"); empty for the kernel's default,
    // half of the machine's memory.
    std::string tmpfs_size;
};

// Builds the private root. The caller must already be in its own mount and
// UTS namespaces (and normally PID 1 of its own PID namespace, for /proc).
// On failure returns false with the failed step and the system error in
// `error`; what was mounted so far stays mounted.
bool build_private_root(const PrivateRootOptions& options, std::string& error);

// Hands everything on the private root's own file systems (its tmpfs
// mounts and what was written into its /etc) to the IDs `uid_offset` and
// `gid_offset` higher: for a root a user namespace that maps 0... onto those
// offsets will use. Call once everything is written. Nothing of the
// machine's is touched: files of other mounts (bound programs, trees kept
// reachable) are left as they are. Fails on an owner of `id_count` or more.
bool shift_private_ownership(const PrivateRootOptions& options, uid_t uid_offset, gid_t gid_offset,
                             unsigned id_count, std::string& error);

// Makes `program` appear at `path` inside the private mount namespace by a
// bind mount over the file `path` names (symbolic links in its directory
// are followed, so /bin/login lands on /usr/bin/login where /bin links to
// usr/bin). When there is no such file, the directory first gets a writable
// overlay in which an empty file is created to bind over. Afterwards `path`
// must name the very file `program` is; otherwise the result is false.
bool bind_program(const std::string& program, const std::string& path, std::string& error);

// Both paths name the same file (device and inode, symbolic links followed).
bool same_file(const std::string& a, const std::string& b);

}  // namespace tk
