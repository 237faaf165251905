#include "i18n.h"

#include <clocale>
#include <cstring>

namespace {

// Skips one conversion at `p` (just after its '%') and returns its letter,
// with its length modifiers in front, appended to `out`.
const char* next_conversion(const char* p, char* out, size_t room, size_t& used)
{
    // flags, field width, precision: '*' reads an argument, so it counts.
    while (*p != '\0' && std::strchr("-+ #0'123456789.$*", *p) != nullptr) {
        if (*p == '*' && used + 1 < room)
            out[used++] = '*';
        ++p;
    }
    while (*p != '\0' && std::strchr("hlLqjzt", *p) != nullptr) {
        if (used + 1 < room)
            out[used++] = *p;
        ++p;
    }
    if (*p != '\0') {
        if (used + 1 < room)
            out[used++] = *p;
        ++p;
    }
    return p;
}

// The sequence of conversions a format reads, e.g. "%s: %d%%" gives "sd".
// Returns false when the signature does not fit the buffer.
bool conversions(const char* format, char* out, size_t room)
{
    size_t used = 0;
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            ++p;
            continue;
        }
        if (p[1] == '%') {
            p += 2;
            continue;
        }
        p = next_conversion(p + 1, out, room, used);
        if (used + 1 >= room)
            return false;
        out[used++] = '|';
    }
    out[used] = '\0';
    return true;
}

}  // namespace

const char* pick_format(const char* original, const char* translated)
{
    if (translated == original)
        return original;
    char want[128];
    char got[128];
    if (!conversions(original, want, sizeof want) || !conversions(translated, got, sizeof got))
        return original;
    return std::strcmp(want, got) == 0 ? translated : original;
}

void setup_messages()
{
    std::setlocale(LC_ALL, "");
    bindtextdomain("norvik", "/usr/share/locale");
    textdomain("norvik");
}

const char* format_text(const char* msgid)
{
    return pick_format(msgid, gettext(msgid));
}

const char* format_text_n(const char* msgid, const char* plural, unsigned long n)
{
    const char* translated = ngettext(msgid, plural, n);
    return pick_format(n == 1 ? msgid : plural, translated);
}
