// Fuzz target: the environment rules. The input is a list of items
// separated by zero bytes; the first byte of an item says what it is:
//   'i' an inherited environment entry,
//   'e' an addition by the program itself (text, then \x01 and the value,
//       or an entry name=value without \x01),
//   anything else: a command-line argument after the user name.
// Checked beyond memory safety: the scrubbed environment keeps no protected
// name and no locale name with a "/", and invents or reorders nothing; the
// session environment holds one entry per name; command-line arguments never
// set or change a protected name, nor one the C library keeps from
// set-user-ID programs.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "env.h"
#include "login_fuzz_support.h"

namespace {

// Names that nothing from outside may set, and locale variables that may
// not hold a "/". A prefix ending in "=" names one variable.
const char* const protected_prefixes[] = {
    "_RLD_=", "BASH_ENV=", "ENV=",  "HOME=", "IFS=",   "KRB_CONF=",   "LD_",
    "LIBPATH=", "MAIL=",  "NLSPATH=", "PATH=", "SHELL=", "SHLIB_PATH=",
};
const char* const locale_prefixes[] = {"LANG=", "LANGUAGE=", "LC_"};
// Names the C library keeps from set-user-ID programs: the command line may
// not set them either.
const char* const secure_mode_prefixes[] = {
    "GCONV_PATH=", "GETCONF_DIR=", "GLIBC_TUNABLES=",   "HOSTALIASES=", "LOCALDOMAIN=", "LOCPATH=",
    "MALLOC_",     "NIS_PATH=",    "RESOLV_HOST_CONF=", "RES_OPTIONS=", "TMPDIR=",      "TZDIR=",
};

template <size_t N>
bool starts_with_any(const std::string& entry, const char* const (&prefixes)[N])
{
    for (const char* p : prefixes)
        if (entry.compare(0, std::strlen(p), p) == 0)
            return true;
    return false;
}

bool may_not_come_from_outside(const std::string& entry)
{
    return starts_with_any(entry, protected_prefixes) ||
           (starts_with_any(entry, locale_prefixes) && entry.find('/') != std::string::npos);
}

bool may_not_come_from_command_line(const std::string& entry)
{
    return may_not_come_from_outside(entry) || starts_with_any(entry, secure_mode_prefixes);
}

bool protected_name(const std::string& entry)
{
    return starts_with_any(entry, protected_prefixes) || starts_with_any(entry, secure_mode_prefixes);
}

std::string name_of(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

[[noreturn]] void fail(const char* what, const std::string& entry)
{
    ::dprintf(STDERR_FILENO, "environment: %s: '%s'\n", what, entry.c_str());
    std::abort();
}

std::vector<std::string> session_entries()
{
    std::vector<std::string> out;
    char** list = session_env_entries();
    const size_t n = session_env_size();
    for (size_t i = 0; i < n; ++i) {
        if (list[i] == nullptr)
            fail("a hole in the session environment", std::to_string(i));
        out.emplace_back(list[i]);
    }
    if (list[n] != nullptr)
        fail("the session environment is not ended by a null pointer", list[n]);
    return out;
}

void check_scrub(const std::vector<std::string>& inherited)
{
    std::vector<char*> array;
    for (const auto& e : inherited)
        array.push_back(const_cast<char*>(e.c_str()));
    array.push_back(nullptr);
    char** saved = environ;
    environ = array.data();
    scrub_inherited_env();
    size_t from = 0;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (may_not_come_from_outside(entry))
            fail("the scrubbed environment kept", entry);
        while (from < inherited.size() && inherited[from] != entry)
            ++from;
        if (from == inherited.size())
            fail("the scrubbed environment invented or reordered", entry);
        ++from;
    }
    environ = saved;
}

void check_session(const std::vector<std::string>& additions, std::vector<std::string>& arguments)
{
    init_session_env();
    for (const auto& a : additions) {
        const size_t cut = a.find('\x01');
        if (cut == std::string::npos)
            addenv(a.c_str(), nullptr);
        else
            addenv(a.substr(0, cut).c_str(), a.substr(cut + 1).c_str());
    }
    const std::vector<std::string> before = session_entries();

    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    {
        fuzz::StreamCapture refusals(stdout);
        set_env(static_cast<int>(arguments.size()), argv.data());
    }
    const std::vector<std::string> after = session_entries();

    std::map<std::string, int> names;
    for (const auto& entry : after) {
        if (entry.find('=') == std::string::npos)
            fail("an entry without \"=\"", entry);
        if (++names[name_of(entry)] > 1)
            fail("two entries for one name", entry);
        bool was_there = false;
        for (const auto& b : before)
            was_there = was_there || b == entry;
        if (was_there)
            continue;
        if (may_not_come_from_command_line(entry))
            fail("a command-line argument set", entry);
        bool from_argument = false;
        for (const auto& a : arguments)
            from_argument = from_argument || a == entry || entry == name_of(entry) + "=" + a;
        if (!from_argument)
            fail("an entry that came from no argument", entry);
    }
    // A protected entry set before must survive the arguments unchanged.
    for (const auto& b : before) {
        if (!protected_name(b))
            continue;
        bool kept = false;
        for (const auto& entry : after)
            kept = kept || entry == b;
        if (!kept)
            fail("a command-line argument changed", b);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> inherited, additions, arguments;
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < input.size()) {
        size_t end = input.find('\0', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string item = input.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        const std::string text = item.substr(1);
        if (item[0] == 'i')
            inherited.push_back(text);
        else if (item[0] == 'e')
            additions.push_back(text);
        else
            arguments.push_back(text);
    }
    check_scrub(inherited);
    check_session(additions, arguments);
    return 0;
}
