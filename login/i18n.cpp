#include "i18n.h"

#include <printf.h>

#include <clocale>
#include <cstring>

namespace {

// Characters that may stand between a '%' and the length modifiers:
// flags, field width, precision and argument positions.
constexpr const char spec_prefix_chars[] = "-+ #0'I123456789.$*";
constexpr const char length_chars[] = "hlLqjztZ";

// The shape of a format as a text: for every conversion its '*' markers,
// length modifiers and letter, then '|'; "%s: %5ld%%" gives "s|ld|".
// False for a format that must never be used with our arguments: one
// that names argument positions ("%2$s", "%*1$d"), writes through an
// argument ("%n"), ends inside a conversion, or does not fit `room`.
bool format_shape(const char* format, char* out, size_t room)
{
    size_t used = 0;
    auto put = [&](char c) {
        if (used + 1 >= room)
            return false;
        out[used++] = c;
        return true;
    };
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            ++p;
            continue;
        }
        if (p[1] == '%') {
            p += 2;
            continue;
        }
        ++p;
        for (; *p != '\0' && std::strchr(spec_prefix_chars, *p) != nullptr; ++p) {
            if (*p == '$')
                return false;
            if (*p == '*' && !put('*'))
                return false;
        }
        for (; *p != '\0' && std::strchr(length_chars, *p) != nullptr; ++p) {
            if (!put(*p))
                return false;
        }
        if (*p == '\0' || *p == 'n')
            return false;
        if (!put(*p++) || !put('|'))
            return false;
    }
    out[used] = '\0';
    return true;
}

constexpr size_t max_format_args = 16;

// The argument types the C library's own parser reads from `format`;
// false when there are more than `max_format_args` of them or one is a
// pointer the conversion writes through ("%n" in any size).
bool library_arg_types(const char* format, int (&types)[max_format_args], size_t& count)
{
    count = ::parse_printf_format(format, max_format_args, types);
    if (count > max_format_args)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if ((types[i] & PA_FLAG_PTR) != 0)
            return false;
    }
    return true;
}

}  // namespace

const char* pick_format(const char* original, const char* translated)
{
    if (translated == nullptr || translated == original)
        return original;

    // The library's parser decides how many arguments of which type each
    // format reads. It reports "%ls" like "%s" and "%qd" like "%d", so the
    // conversion letters and length modifiers must agree as well.
    char want[128];
    char got[128];
    if (!format_shape(original, want, sizeof want) || !format_shape(translated, got, sizeof got) ||
        std::strcmp(want, got) != 0)
        return original;

    int want_types[max_format_args];
    int got_types[max_format_args];
    size_t want_count = 0;
    size_t got_count = 0;
    if (!library_arg_types(original, want_types, want_count) || !library_arg_types(translated, got_types, got_count) ||
        want_count != got_count)
        return original;
    for (size_t i = 0; i < want_count; ++i) {
        if (want_types[i] != got_types[i])
            return original;
    }
    return translated;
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
