// The symbolic link that names the real X server.
#pragma once

#include <string>

inline constexpr const char* kServerLink = "/etc/X11/X";
inline constexpr const char* kServerDir = "/etc/X11";

// Reads the link's target into `server_target` and checks it: the link must
// exist and be a symbolic link, must not lead back to this launcher (its
// usual paths, or the file this process runs under whatever name), and must
// be executable for the real user. On failure the refusal is
// written to standard error and false is returned.
bool read_server_link(std::string& server_target);

// The target is one of the paths this launcher is installed under.
bool points_back_to_wrapper(const std::string& target);

// The path to execute when the working directory is not the link's
// directory: a relative target is taken relative to /etc/X11, as the link
// itself resolves it.
std::string server_path(const std::string& target);
