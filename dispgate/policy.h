// The site policy on who may start the X server with root privileges, read
// from the launcher's configuration file.
#pragma once

#include <cstdio>
#include <string>

enum class UserPolicy {
    ROOTONLY,  // only the real user id 0
    CONSOLE,   // root, or a user whose standard input is a console
    ANYBODY,   // every user
};

inline constexpr const char* kPolicyFile = "/etc/X11/Dispgate.config";

// The key and value found on one line of the policy file.
struct PolicyEntry {
    std::string key;
    std::string value;  // empty when the line has no "=" or no value
};

// Splits one line into key and value. Matching stops at the first character
// outside the allowed sets, so anything after the value (a "#" comment, say)
// is ignored. Returns false when not even a key is there (empty or "#" lines).
bool parse_policy_line(const char* line, PolicyEntry& entry);

// The policy named by a value: compared without regard to case by prefix;
// anything unknown, or an empty value, means ROOTONLY.
UserPolicy policy_from_value(const std::string& value);

// The policy of the last "allowed_users" line of `file`, ROOTONLY when there
// is none. Lines are read into a 1024-byte buffer: a longer line is parsed as
// pieces of at most 1023 characters.
UserPolicy read_user_policy(std::FILE* file);

// As above for the file at `path`; a file that cannot be opened means ROOTONLY.
UserPolicy load_user_policy(const char* path);
