/*
 * Turns the policy file into a single UserPolicy. load_user_policy opens the file and
 * read_user_policy goes through it line by line, handing each to parse_policy_line and the value
 * of a matching key to policy_from_value. Every doubtful case, from an unopened file to an unknown
 * word, ends in ROOTONLY, the strictest answer.
 */
#include "policy.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr const char* kPolicyKey = "allowed_users";
constexpr size_t kKeyMax = 64;
constexpr size_t kValueMax = 256;
constexpr int kLineBuffer = 1024;

bool starts_with(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

bool parse_policy_line(const char* line, PolicyEntry& entry)
{
    char key[kKeyMax + 1] = "";
    // Starts empty because a line with only a key fills one field and leaves this one untouched.
    char value[kValueMax + 1] = "";
    // The field widths match the buffers above.
    if (std::sscanf(line, " %64[A-Za-z0-9_] = %256[A-Za-z0-9_ -] ", key, value) < 1)
        return false;
    // The value may contain blanks, so the scan also takes those at its end: "any body   " becomes
    // "any body".
    size_t n = std::strlen(value);
    while (n > 0 && value[n - 1] == ' ')
        --n;
    entry.key = key;
    entry.value.assign(value, n);
    return true;
}

UserPolicy policy_from_value(const std::string& value)
{
    std::string upper = value;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (starts_with(upper, "ROOTONLY"))
        return UserPolicy::ROOTONLY;
    if (starts_with(upper, "CONSOLE"))
        return UserPolicy::CONSOLE;
    if (starts_with(upper, "ANYBODY"))
        return UserPolicy::ANYBODY;
    return UserPolicy::ROOTONLY;
}

UserPolicy read_user_policy(std::FILE* file)
{
    UserPolicy policy = UserPolicy::ROOTONLY;
    char line[kLineBuffer];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        PolicyEntry entry;
        if (!parse_policy_line(line, entry))
            continue;
        // The limit equals the longest key the parser yields, so whole keys are compared and
        // "allowed_users_x" does not match.
        if (strncasecmp(entry.key.c_str(), kPolicyKey, kKeyMax) != 0)
            continue;
        // No early exit: a later line replaces an earlier one, even when its empty value turns
        // ANYBODY back into ROOTONLY.
        policy = policy_from_value(entry.value);
    }
    return policy;
}

UserPolicy load_user_policy(const char* path)
{
    FilePtr file(std::fopen(path, "re"));
    if (!file)
        return UserPolicy::ROOTONLY;
    return read_user_policy(file.get());
}
