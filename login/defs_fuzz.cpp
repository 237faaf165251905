// Fuzz target: the definitions reader fed any text as /etc/login.defs.
// Beyond memory safety it checks what every request may answer: values carry
// no quote, no line feed and no leading blank and come from the text; a
// yes/no request is "yes" in any case; a number request gives either a value
// that really converts or, with the parse message, the caller's default.
#include <strings.h>
#include <syslog.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "defs.h"
#include "login_fuzz_support.h"

namespace {

const char* const keys[] = {
    "CHFN_RESTRICT", "CONSOLE_GROUPS", "CONSOLE", "CREATE_HOME", "DEFAULT_HOME", "ENCRYPT_METHOD",
    "ENV_PATH", "ENV_SUPATH", "ERASECHAR", "FAILLOG_ENAB", "FAKE_SHELL", "FTMP_FILE", "GID_MAX",
    "GID_MIN", "HUSHLOGIN_FILE", "KILLCHAR", "LOGIN_RETRIES", "LOGIN_TIMEOUT", "LOG_OK_LOGINS",
    "LOG_UNKFAIL_ENAB", "MAIL_DIR", "MAIL_FILE", "MAX_MEMBERS_PER_GROUP", "MD5_CRYPT_ENAB",
    "PASS_MAX_DAYS", "PASS_MIN_DAYS", "PASS_WARN_AGE", "SHA_CRYPT_MAX_ROUNDS", "SHA_CRYPT_MIN_ROUNDS",
    "SULOG_FILE", "SU_NAME", "SYS_GID_MAX", "SYS_GID_MIN", "SYS_UID_MAX", "SYS_UID_MIN", "TTYGROUP",
    "TTYPERM", "TTYTYPE_FILE", "UID_MAX", "UID_MIN", "UMASK", "USERDEL_CMD", "USERGROUPS_ENAB",
    "SYSLOG_SG_ENAB", "SYSLOG_SU_ENAB",
};

[[noreturn]] void fail(const char* what, const char* key, const char* value)
{
    ::dprintf(STDERR_FILENO, "definitions: %s (key %s, value '%s')\n", what, key, value ? value : "(none)");
    std::abort();
}

// Only characters a signed number with automatic base can be written with.
bool could_be_number(const char* text)
{
    return text[std::strspn(text, " \t\n\v\f\r+-0123456789abcdefABCDEFxX")] == '\0';
}

void check_number(const char* key, const char* value, bool refuse_negative, fuzz::StreamCapture& capture)
{
    const long fallbacks[2] = {12345, -777};
    long got[2];
    std::string said[2];
    for (int i = 0; i < 2; ++i) {
        got[i] = refuse_negative ? def_count(key, fallbacks[i]) : def_long(key, fallbacks[i]);
        said[i] = capture.take();
    }
    if (value == nullptr) {
        if (got[0] != fallbacks[0] || got[1] != fallbacks[1] || !said[0].empty() || !said[1].empty())
            fail("an unset key must give the default silently", key, value);
        return;
    }
    const bool converted = got[0] == got[1];
    const std::string message = std::string("cannot parse ") + key + " value: '" + value + "'";
    for (int i = 0; i < 2; ++i) {
        const bool reported = said[i].find(message) != std::string::npos;
        if (converted == reported)
            fail(converted ? "a converted value was reported as bad" : "a default came back without the message",
                 key, value);
    }
    if (!converted)
        return;
    if (got[0] < INT32_MIN || got[0] > INT32_MAX || (refuse_negative && got[0] < 0))
        fail("a number outside its range was accepted", key, value);
    if (!could_be_number(value))
        fail("a value that is no number converted", key, value);
    // Plain decimal text must give its own value.
    if (value[0] >= '1' && value[0] <= '9' && value[std::strspn(value, "0123456789")] == '\0' &&
        std::strtol(value, nullptr, 10) != got[0])
        fail("a decimal value converted to another number", key, value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Unknown keys are logged at critical level: keep them out of the
    // machine's log.
    setlogmask(LOG_MASK(LOG_DEBUG));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // fmemopen refuses an empty buffer; one line feed reads the same.
    std::string buffer = text.empty() ? std::string("\n") : text;
    std::FILE* file = fmemopen(buffer.data(), buffer.size(), "r");
    if (file == nullptr)
        return 0;
    fuzz::StreamCapture capture(stderr);
    if (!read_login_defs(file))
        fail("reading from memory failed", "-", nullptr);
    std::fclose(file);
    capture.take();

    for (const char* key : keys) {
        const char* value = def_string(key);
        if (value != nullptr) {
            if (std::strpbrk(value, "\"\n") != nullptr || value[0] == ' ' || value[0] == '\t')
                fail("a value kept a quote, a line feed or a leading blank", key, value);
            if (text.find(value) == std::string::npos || text.find(key) == std::string::npos)
                fail("a value that is not in the text", key, value);
        }
        if (def_bool(key) != (value != nullptr && ::strcasecmp(value, "yes") == 0))
            fail("a yes/no request answered otherwise than \"yes\" in any case", key, value);
        check_number(key, value, false, capture);
        check_number(key, value, true, capture);
    }
    return 0;
}
