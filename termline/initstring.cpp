/*
 * Turns the backslash escapes of an argument into bytes in a single pass over a scratch buffer,
 * then copies the result out as text.
 */
#include "initstring.h"

#include <cstring>
#include <memory>
#include <new>

namespace termline {

namespace {

bool is_octal(char c)
{
    return c >= '0' && c <= '7';
}

}  // namespace

bool decode_initstring(const char* arg, std::string& out)
{
    std::size_t len = std::strlen(arg);
    // Each step writes one byte and consumes at least one, so the argument's length plus the
    // terminator is enough.
    std::unique_ptr<char[]> buf(new (std::nothrow) char[len + 1]);
    if (!buf)
        return false;
    char* q = buf.get();
    const char* p = arg;
    while (*p) {
        if (*p != '\\') {
            *q++ = *p++;
            continue;
        }
        ++p;
        if (*p == '\\') {
            *q++ = '\\';
            ++p;
        } else if (is_octal(*p)) {
            // For \777 the value is 511, stored as 255.
            unsigned value = 0;
            for (int digits = 0; digits < 3 && is_octal(*p); ++digits)
                value = value * 8 + static_cast<unsigned>(*p++ - '0');
            *q++ = static_cast<char>(value & 0xff);
        } else {
            *q++ = '\0';
        }
    }
    *q = '\0';
    // The text ends at its first zero byte.
    out.assign(buf.get());
    return true;
}

}  // namespace termline
