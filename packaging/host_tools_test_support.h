// Small host-side helpers for the delivery checks: a temporary directory
// that removes itself, finding the host's own tools and reading their
// wrapped output.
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

// The text with every run of blanks and line breaks made one space, to find
// a message in output that a tool wrapped to its line width.
std::string single_spaced(const std::string& text);

}  // namespace delivery
