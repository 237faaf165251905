#include "log.h"

#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeChars {
    void operator()(char* p) const { std::free(p); }
};

}  // namespace

void open_login_log()
{
    ::openlog("login", LOG_PID, LOG_AUTHPRIV);
}

void close_login_log()
{
    ::closelog();
}

void login_log(int priority, const char* format, ...)
{
    // Save every category's name, switch to "C" for this one line, restore.
    // Without memory for the saved names the line is still written, in the
    // current locale, rather than lost.
    const char* current = std::setlocale(LC_ALL, nullptr);
    std::unique_ptr<char, FreeChars> saved(current != nullptr ? ::strdup(current) : nullptr);
    if (saved)
        std::setlocale(LC_ALL, "C");

    va_list args;
    va_start(args, format);
    ::vsyslog(priority, format, args);
    va_end(args);

    if (saved)
        std::setlocale(LC_ALL, saved.get());
}
