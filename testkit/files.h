// Small file helpers for tests.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace tk {

bool write_file(const std::string& path, const std::string& content, mode_t mode = 0644);
bool append_file(const std::string& path, const std::string& content);
std::optional<std::string> read_file(const std::string& path);
bool copy_file(const std::string& from, const std::string& to, mode_t mode);
// Creates every missing directory of `path` with `mode`.
bool make_dirs(const std::string& path, mode_t mode = 0755);

}  // namespace tk
