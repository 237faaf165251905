#include "env.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "i18n.h"
#include "lookup.h"

namespace {

// An entry with any of these prefixes is never inherited nor set from the
// command line. A prefix ending in "=" names one variable; "LD_" covers all
// loader variables.
const char* const forbidden_env_prefixes[] = {
    "_RLD_=", "BASH_ENV=", "ENV=",  "HOME=", "IFS=",   "KRB_CONF=",   "LD_",
    "LIBPATH=", "MAIL=",  "NLSPATH=", "PATH=", "SHELL=", "SHLIB_PATH=",
};

// Names the C library drops from the environment of a set-user-ID program
// (its secure mode) that the list above does not already cover: each
// steers what a privileged process reads (host aliases, resolver and
// time-zone files, character-set and locale modules, temporary files,
// allocator tunables). A caller who could not pass them in the inherited
// environment may not set them on the command line either.
const char* const secure_mode_env_prefixes[] = {
    "GCONV_PATH=", "GETCONF_DIR=", "GLIBC_TUNABLES=",   "HOSTALIASES=", "LOCALDOMAIN=", "LOCPATH=",
    "MALLOC_",     "NIS_PATH=",    "RESOLV_HOST_CONF=", "RES_OPTIONS=", "TMPDIR=",      "TZDIR=",
};

// Locale names may not contain a "/": they would choose the files the
// message catalogue and locale data of a root process are read from.
const char* const no_slash_env_prefixes[] = {"LANG=", "LANGUAGE=", "LC_"};

template <size_t N>
bool has_prefix(const char* entry, const char* const (&prefixes)[N])
{
    for (const char* prefix : prefixes) {
        if (std::strncmp(entry, prefix, std::strlen(prefix)) == 0)
            return true;
    }
    return false;
}

bool is_forbidden(const char* entry)
{
    return has_prefix(entry, forbidden_env_prefixes);
}

bool is_unsafe_locale(const char* entry)
{
    return has_prefix(entry, no_slash_env_prefixes) && std::strchr(entry, '/') != nullptr;
}

// Removes the entries `drop` selects from a null-terminated array, keeping
// the order of the others.
template <typename Pred>
void remove_entries(char** entries, Pred drop)
{
    if (entries == nullptr)
        return;
    char** out = entries;
    for (char** in = entries; *in != nullptr; ++in) {
        if (!drop(*in))
            *out++ = *in;
    }
    *out = nullptr;
}

constexpr size_t env_step = 16;

// The process environment while no session array is (it outlives them).
char* no_entries[1] = {nullptr};

// The session environment. It owns its array and every entry; while it is the
// process environment, `environ` points at its array.
//
// A replaced entry is kept, not freed, until the program ends or executes
// the shell: once the session array is the process environment, a PAM
// module (or anything else) that calls setenv() makes the C library copy
// the array, pointers and all, into a new process environment, and that
// copy keeps pointing at the entries of this array.
class SessionEnv {
public:
    ~SessionEnv()
    {
        // Whatever `environ` is now may point into this array's entries.
        environ = no_entries;
        clear();
    }

    void reset()
    {
        clear();
        entries_ = static_cast<char**>(must_alloc(env_step * sizeof(char*)));
        entries_[0] = nullptr;
        count_ = 0;
    }

    char** entries()
    {
        if (entries_ == nullptr)
            reset();
        return entries_;
    }
    size_t size() const { return count_; }

    void add(HeapChars entry)
    {
        const char* eq = std::strchr(entry.get(), '=');
        if (eq == nullptr)
            return;
        char** list = entries();
        const size_t n = static_cast<size_t>(eq - entry.get());
        for (size_t i = 0; i < count_; ++i) {
            if (std::strncmp(list[i], entry.get(), n) == 0 && (list[i][n] == '=' || list[i][n] == '\0')) {
                replaced_.emplace_back(list[i]);
                list[i] = entry.release();
                return;
            }
        }
        list[count_++] = entry.release();
        if (count_ % env_step == 0 && !grow()) {
            std::fputs(_("Environment overflow\n"), stderr);
            std::free(list[--count_]);
        }
        entries_[count_] = nullptr;
    }

private:
    bool grow()
    {
        const size_t room = count_ + env_step;
        void* grown = std::realloc(entries_, room * sizeof(char*));
        if (grown == nullptr)
            return false;
        const bool current = environ == entries_;
        entries_ = static_cast<char**>(grown);
        if (current)
            environ = entries_;
        return true;
    }

    void clear()
    {
        if (entries_ == nullptr)
            return;
        if (environ == entries_)
            environ = no_entries;
        for (size_t i = 0; i < count_; ++i)
            std::free(entries_[i]);
        std::free(entries_);
        entries_ = nullptr;
        count_ = 0;
        replaced_.clear();
    }

    char** entries_ = nullptr;
    size_t count_ = 0;
    std::vector<HeapChars> replaced_;
};

SessionEnv session_env;

}  // namespace

void scrub_inherited_env()
{
    remove_entries(environ, is_forbidden);
    remove_entries(environ, is_unsafe_locale);
}

void init_session_env()
{
    session_env.reset();
}

void addenv(const char* text, const char* value)
{
    if (value == nullptr) {
        session_env.add(must_strdup(text));
        return;
    }
    const size_t tl = std::strlen(text);
    const size_t vl = std::strlen(value);
    HeapChars entry(static_cast<char*>(must_alloc(tl + vl + 2)));
    std::memcpy(entry.get(), text, tl);
    entry.get()[tl] = '=';
    std::memcpy(entry.get() + tl + 1, value, vl + 1);
    session_env.add(std::move(entry));
}

void set_env(int count, char* const* arguments)
{
    int unnamed = 1;
    for (int i = 0; i < count; ++i) {
        const char* arg = arguments[i];
        if (std::strlen(arg) >= 1024)
            continue;
        const char* eq = std::strchr(arg, '=');
        if (eq == nullptr) {
            char name[32];
            std::snprintf(name, sizeof name, "L%d", unnamed++);
            addenv(name, arg);
            continue;
        }
        if (is_forbidden(arg) || has_prefix(arg, secure_mode_env_prefixes) || is_unsafe_locale(arg)) {
            const std::string name(arg, static_cast<size_t>(eq - arg));
            std::printf(_("You may not change $%s\n"), name.c_str());
            continue;
        }
        addenv(arg, nullptr);
    }
}

char** session_env_entries()
{
    return session_env.entries();
}

size_t session_env_size()
{
    return session_env.size();
}

void use_session_env()
{
    environ = session_env.entries();
}
