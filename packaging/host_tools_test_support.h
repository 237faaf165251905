// Small host-side helpers for the delivery checks: a temporary directory
// that removes itself, and finding the host's own tools.
#pragma once

#include <optional>
#include <string>

namespace delivery {

// A fresh directory under $TMPDIR (or /tmp), removed with all it holds.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::string& path() const { return path_; }  // empty when it could not be made

private:
    std::string path_;
};

// The absolute path of a program found on PATH, or none.
std::optional<std::string> host_program(const std::string& name);

}  // namespace delivery
