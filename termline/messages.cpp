#include "messages.h"

#include <cerrno>
#include <clocale>

namespace termline {

namespace {

// Advances `p` to the next "%" sequence (a "%" and the character after it)
// and returns it, or nullptr at the end of the text.
const char* next_sequence(const char*& p)
{
    while (*p != '\0' && *p != '%')
        ++p;
    if (*p == '\0')
        return nullptr;
    const char* at = p;
    p += p[1] != '\0' ? 2 : 1;
    return at;
}

}  // namespace

const char* checked_translation(const char* original, const char* translated)
{
    if (translated == original)
        return original;
    const char* a = original;
    const char* b = translated;
    for (;;) {
        const char* x = next_sequence(a);
        const char* y = next_sequence(b);
        if (x == nullptr || y == nullptr)
            return x == y ? translated : original;
        if (x[1] != y[1])
            return original;
    }
}

void use_locale()
{
    static bool taken = false;
    if (taken)
        return;
    taken = true;
    const int saved = errno;
    std::setlocale(LC_ALL, "");
    errno = saved;
}

void bind_messages()
{
    bindtextdomain("quarrytools", "/usr/share/locale");
    textdomain("quarrytools");
}

}  // namespace termline
