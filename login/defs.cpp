/*
 * Answers typed requests for site settings from a fixed table that is filled from the definitions
 * file on the first request. Every request goes through def_string, which triggers the load and
 * looks up the key; the number and yes/no requests convert the text it returns, anew each time.
 * The reader and outside callers both store through store_def, so unknown keys are reported the
 * same way for both. A file that cannot be opened or read ends the program.
 */
#include "defs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "i18n.h"
#include "log.h"
#include "log_text.h"
#include "lookup.h"

namespace {

struct def_entry {
    const char* def_key;
    HeapChars def_value;
};

// Every key the definitions file may hold; keys this program does not use
// are accepted and kept like the others.
def_entry login_defs_table[] = {
    {"CHFN_RESTRICT", nullptr},
    {"CONSOLE_GROUPS", nullptr},
    {"CONSOLE", nullptr},
    {"CREATE_HOME", nullptr},
    {"DEFAULT_HOME", nullptr},
    {"ENCRYPT_METHOD", nullptr},
    {"ENV_PATH", nullptr},
    {"ENV_SUPATH", nullptr},
    {"ERASECHAR", nullptr},
    {"FAILLOG_ENAB", nullptr},
    {"FAKE_SHELL", nullptr},
    {"FTMP_FILE", nullptr},
    {"GID_MAX", nullptr},
    {"GID_MIN", nullptr},
    {"HUSHLOGIN_FILE", nullptr},
    {"KILLCHAR", nullptr},
    {"LOGIN_RETRIES", nullptr},
    {"LOGIN_TIMEOUT", nullptr},
    {"LOG_OK_LOGINS", nullptr},
    {"LOG_UNKFAIL_ENAB", nullptr},
    {"MAIL_DIR", nullptr},
    {"MAIL_FILE", nullptr},
    {"MAX_MEMBERS_PER_GROUP", nullptr},
    {"MD5_CRYPT_ENAB", nullptr},
    {"PASS_MAX_DAYS", nullptr},
    {"PASS_MIN_DAYS", nullptr},
    {"PASS_WARN_AGE", nullptr},
    {"SHA_CRYPT_MAX_ROUNDS", nullptr},
    {"SHA_CRYPT_MIN_ROUNDS", nullptr},
    {"SULOG_FILE", nullptr},
    {"SU_NAME", nullptr},
    {"SYS_GID_MAX", nullptr},
    {"SYS_GID_MIN", nullptr},
    {"SYS_UID_MAX", nullptr},
    {"SYS_UID_MIN", nullptr},
    {"TTYGROUP", nullptr},
    {"TTYPERM", nullptr},
    {"TTYTYPE_FILE", nullptr},
    {"UID_MAX", nullptr},
    {"UID_MIN", nullptr},
    {"UMASK", nullptr},
    {"USERDEL_CMD", nullptr},
    {"USERGROUPS_ENAB", nullptr},
    {"SYSLOG_SG_ENAB", nullptr},
    {"SYSLOG_SU_ENAB", nullptr},
    {nullptr, nullptr},
};

bool defs_loaded = false;

def_entry* find_def(const char* key)
{
    for (def_entry* e = login_defs_table; e->def_key != nullptr; ++e) {
        if (std::strcmp(e->def_key, key) == 0)
            return e;
    }
    std::fprintf(stderr, _("configuration error - unknown item '%s' (notify administrator)\n"), key);
    login_log(LOG_CRIT, "unknown configuration item `%s'", key);
    return nullptr;
}

bool is_trailing_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One line of the file: "KEY value", "KEY "value"", comments and blanks.
void load_line(char* line)
{
    // Trimming the end first makes a key followed only by blanks look like a key alone, which is
    // ignored below.
    size_t n = std::strlen(line);
    while (n > 0 && is_trailing_space(line[n - 1]))
        line[--n] = '\0';
    char* key = line + std::strspn(line, " \t");
    if (*key == '\0' || *key == '#')
        return;
    char* end_of_key = key + std::strcspn(key, " \t");
    if (*end_of_key == '\0')
        return;
    *end_of_key = '\0';
    char* value = end_of_key + 1;
    // Skips blanks and quotes alike, then cuts at the next quote: ".hushlogin" with trailing words
    // gives .hushlogin, two quotes give an empty value, and an unquoted value keeps its inner
    // blanks.
    value += std::strspn(value, " \t\"");
    value[std::strcspn(value, "\"")] = '\0';
    (void)store_def(key, value);
}

void load_login_defs()
{
    std::FILE* file = std::fopen(login_defs_path, "r");
    if (file == nullptr) {
        login_log(LOG_CRIT, "cannot open login definitions %s [%s]", login_defs_path, log_strerror(errno));
        std::exit(1);
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> owner(file, std::fclose);
    defs_loaded = true;

    char line[1024];
    while (std::fgets(line, sizeof line, file) != nullptr)
        load_line(line);
    if (std::ferror(file)) {
        login_log(LOG_CRIT, "cannot read login definitions %s [%s]", login_defs_path, log_strerror(errno));
        std::exit(1);
    }
}

void load_once()
{
    if (!defs_loaded)
        load_login_defs();
}

}  // namespace

int store_def(const char* key, const char* text)
{
    def_entry* e = find_def(key);
    if (e == nullptr)
        return -1;
    // A copy is needed because load_line passes a pointer into a buffer that the next line
    // overwrites.
    char* copy = ::strdup(text);
    if (copy == nullptr) {
        std::fputs(_("Could not allocate space for config info.\n"), stderr);
        login_log(LOG_ERR, "could not allocate space for config info");
        return -1;
    }
    e->def_value.reset(copy);
    return 0;
}

// The pointer holds only until the key is stored again, since store_def replaces the text.
const char* def_string(const char* key)
{
    load_once();
    const def_entry* e = find_def(key);
    return e != nullptr ? e->def_value.get() : nullptr;
}

bool def_bool(const char* key)
{
    const char* value = def_string(key);
    return value != nullptr && ::strcasecmp(value, "yes") == 0;
}

namespace {

// An unknown key also ends in `fallback`, because def_string returns null for it. The fallback
// itself is not checked, so def_count can return a negative one.
long def_number(const char* key, long fallback, bool refuse_negative)
{
    const char* value = def_string(key);
    if (value == nullptr)
        return fallback;
    long out = 0;
    if (!parse_long(value, &out) || (refuse_negative && out < 0)) {
        std::fprintf(stderr, _("configuration error - cannot parse %s value: '%s'"), key, value);
        return fallback;
    }
    return out;
}

// A full-text strtoll with automatic base, or false.
bool parse_whole(const char* text, long long* out)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good number fail. The checks of `end` refuse text without digits and anything left over:
    // "08" stops at the 8, as the leading 0 selects octal.
    errno = 0;
    const long long v = std::strtoll(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0')
        return false;
    *out = v;
    return true;
}

}  // namespace

long def_long(const char* key, long fallback)
{
    return def_number(key, fallback, false);
}

long def_count(const char* key, long fallback)
{
    return def_number(key, fallback, true);
}

bool parse_long(const char* text, long* out)
{
    long long v = 0;
    // Converting in long long first keeps 2147483648 intact for the range check even where long
    // has 32 bits. `out` is left untouched on failure.
    if (!parse_whole(text, &v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = static_cast<long>(v);
    return true;
}

bool parse_ulong32(const char* text, uint32_t* out)
{
    long long v = 0;
    // The signed conversion keeps "-1" negative so that it is refused here; strtoul would wrap it
    // to a large positive number.
    if (!parse_whole(text, &v) || v < 0 || v > static_cast<long long>(UINT32_MAX))
        return false;
    *out = static_cast<uint32_t>(v);
    return true;
}
