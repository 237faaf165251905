/*
 * Builds and reports the program's fatal errors. set_program_name keeps the name in one static
 * string, empty until then; error_with has format_message expand the text, sends it to the system
 * log under that name, pauses and exits.
 */
#include "error.h"

#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "messages.h"

namespace termline {

namespace {

std::string& name_storage()
{
    static std::string name;
    return name;
}

}  // namespace

void set_program_name(const char* argv0)
{
    const char* base = argv0 ? argv0 : "";
    if (const char* slash = std::strrchr(base, '/'))
        base = slash + 1;
    name_storage() = base;
}

const char* program_name()
{
    return name_storage().c_str();
}

std::string format_message(const char* format, std::initializer_list<const char*> args, int errnum)
{
    constexpr std::size_t limit = error_buffer_size - 1;
    std::string out;
    auto next = args.begin();
    auto insert = [&](const char* text) {
        std::size_t len = std::strlen(text);
        // The loop below runs only while out is shorter than limit, so this subtraction cannot
        // wrap.
        out.append(text, std::min(len, limit - out.size()));
    };
    for (const char* p = format; *p && out.size() < limit; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next != args.end()) {
                const char* arg = *next++;
                insert(arg ? arg : "");
            }
            ++p;
        } else if (p[0] == '%' && p[1] == 'm') {
            insert(std::strerror(errnum));
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void error_with(const char* format, std::initializer_list<const char*> args)
{
    // Read first, because the calls below may change errno before %m is expanded.
    int errnum = errno;
    // "%m" is the system's text in the user's language.
    use_locale();
    std::string message = format_message(format, args, errnum);
    openlog(program_name(), LOG_PID, LOG_AUTHPRIV);
    // The finished text goes in as an argument, so a "%" left in it is not expanded again.
    syslog(LOG_ERR, "%s", message.c_str());
    closelog();
    ::sleep(10);
    std::exit(1);
}

}  // namespace termline
