/*
 * Renders captured log lines as printable ASCII, so bytes sent by a logger cannot act as terminal
 * controls or break a line in two.
 */
#include "log_view.h"

namespace console {

std::string visible(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Doubling the backslash keeps a logged "\x0a" distinct from a real newline, which is
        // shown as \x0a.
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        }
    }
    return out;
}

std::string log_view_line(const tk::LogLine& line)
{
    if (line.facility < 0)  // not parsed
        return visible(line.raw) + "\n";
    std::string out = visible(line.ident);
    if (line.pid > 0)
        out.append("[").append(std::to_string(line.pid)).append("]");
    return out.append(": ").append(visible(line.message)).append("\n");
}

}  // namespace console
