// Installing packages with the machine's own dpkg, but never into the
// machine's own root or package database: a private root directory with an
// empty database (dpkg --root), laid out with merged /usr like the device's
// distribution or with /bin and /usr/bin apart like older systems, and
// holding just the shell and the tools the maintainer scripts call (dpkg
// runs them chrooted into that root).
#pragma once

#include <string>
#include <vector>

#include "testkit.h"

namespace delivery {

// Where /bin, /sbin and /lib lie: links into /usr (merged /usr), or
// directories of their own.
enum class UsrLayout { merged, split };

class DpkgRoot {
public:
    // Lays the root out in `dir` (an existing, empty directory). dpkg
    // removes a directory, even a link standing in for one, with the last
    // package that lists it: as on a real system, a base package owns the
    // top directories and links, so that they stay. Its package file is
    // left beside `dir`. False with the reason in `error` when a step fails.
    bool create(const std::string& dir, UsrLayout layout, std::string& error);

    // Runs `dpkg --root=DIR args...`.
    tk::RunResult dpkg(const std::vector<std::string>& args) const;

    // The diversions registered in the private database, one
    // `dpkg-divert --list` line each, sorted.
    std::vector<std::string> diversions() const;

    // A path inside the root ("/bin/login" -> "DIR/bin/login").
    std::string path(const std::string& inside) const { return dir_ + inside; }

private:
    std::string dir_;
};

// Builds a package from `tree` (the files, and DEBIAN/control) into `deb`
// with dpkg-deb, everything owned by root.
bool build_deb(const std::string& tree, const std::string& deb, std::string& error);

// Runs cpack on this build tree with its output in `dir`; the package it
// made, if any, is in `deb`.
tk::RunResult build_own_package(const std::string& dir, std::string& deb);

// Inside a sandbox: makes the machine's own /usr (and so /bin, /sbin, /lib
// through merged /usr) read-only and hides its package database behind an
// empty directory, so that no dpkg call can reach them by mistake.
bool seal_machine_packages(std::string& error);

}  // namespace delivery
