// What the device tree must hold once installed: every delivered file with
// its permission bits. Shared by the checks of the staged tree and of the
// package, which must agree on it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace delivery {

struct TreeEntry {
    std::string path;  // relative to the device's root, e.g. "bin/login"
    mode_t mode;       // permission bits including set-user-ID
};

const std::vector<TreeEntry>& expected_tree();

// The permission part of an `ls -l` line for a regular file ("-rwsr-xr-x").
std::string mode_string(mode_t mode);

}  // namespace delivery
