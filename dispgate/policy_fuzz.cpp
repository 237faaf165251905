// Fuzz target: the launcher's policy file. Checked beyond memory safety:
// every line gives a key of 1 to 64 allowed characters and a value of at
// most 256 allowed characters without trailing blanks, both taken from the
// line itself; and the policy read never grants more than the text says:
// CONSOLE or ANYBODY only when "allowed_users" and that word are in it.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "policy.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& text)
{
    std::fprintf(stderr, "policy: %s: '%s'\n", what, text.c_str());
    std::abort();
}

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

bool only(const std::string& s, const char* allowed)
{
    return s.find_first_not_of(allowed) == std::string::npos;
}

const char key_chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
const char value_chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_ -";

void check_line(const std::string& line)
{
    PolicyEntry entry;
    if (!parse_policy_line(line.c_str(), entry))
        return;
    if (entry.key.empty() || entry.key.size() > 64 || !only(entry.key, key_chars) ||
        line.find(entry.key) == std::string::npos)
        fail("a key that is not 1 to 64 allowed characters of the line", line);
    if (entry.value.size() > 256 || !only(entry.value, value_chars) ||
        (!entry.value.empty() && entry.value.back() == ' ') || line.find(entry.value) == std::string::npos)
        fail("a value that is not up to 256 allowed characters of the line", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // Each line as the reader sees it: at most 1023 bytes, up to a zero byte.
    for (size_t start = 0; start < text.size();) {
        const size_t newline = text.find('\n', start);
        const size_t line_end = newline == std::string::npos ? text.size() : newline + 1;
        const size_t end = std::min(line_end, start + 1023);
        const std::string piece = text.substr(start, end - start);
        check_line(piece.substr(0, piece.find('\0')));
        start = end;
    }

    if (text.empty())
        text = "\n";  // fmemopen refuses an empty buffer; a blank line reads the same
    std::FILE* file = fmemopen(text.data(), text.size(), "r");
    if (file == nullptr)
        std::abort();
    const UserPolicy policy = read_user_policy(file);
    std::fclose(file);
    const std::string said = upper(text);
    const bool keyed = said.find("ALLOWED_USERS") != std::string::npos;
    if (policy == UserPolicy::ANYBODY && !(keyed && said.find("ANYBODY") != std::string::npos))
        fail("ANYBODY without allowed_users = anybody in the text", text);
    if (policy == UserPolicy::CONSOLE && !(keyed && said.find("CONSOLE") != std::string::npos))
        fail("CONSOLE without allowed_users = console in the text", text);
    return 0;
}
