// What the console prints of the device's log.
#include "log_view.h"

#include <gtest/gtest.h>

namespace {

TEST(LogView, ShowsControlCharactersAsEscapes)
{
    // The text is a std::string so that a case can hold a zero byte: the length 8 keeps all of
    // "nul\0byte", which a plain literal would cut after "nul". The DEL case splits its literal
    // because "\x9b31" would be read as one hex escape.
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"session opened for user demo", "session opened for user demo"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"one\r\ntwo\tthree\b", "one\\x0d\\x0atwo\\x09three\\x08"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x7f\x9b" "31m", "\\x7f\\x9b31m"},  // DEL, and the one-byte CSI of 8-bit terminals
        {"caf\xc3\xa9", "caf\\xc3\\xa9"},
        {"a\\x1b is text", "a\\\\x1b is text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(console::visible(c.text), c.shown) << c.shown;
}

TEST(LogView, FormatsParsedAndUnparsedLines)
{
    // The red[7] case has escapes in both the ident and the message. A datagram that does not
    // parse keeps its "<x>", and an empty one still gives a line feed.
    struct Case {
        std::string datagram, shown;
    } cases[] = {
        {"<86>Dec 13 10:00:00 login[42]: ROOT LOGIN  on 'tty1'", "login[42]: ROOT LOGIN  on 'tty1'\n"},
        {"<13>Jan  1 00:00:00 probe: no pid", "probe: no pid\n"},
        {"<13>Jan  1 00:00:00 \x1b[31mred[7]: \x1b[0m", "\\x1b[31mred[7]: \\x1b[0m\n"},
        {"<x>junk\x1b[2J", "<x>junk\\x1b[2J\n"},
        {"", "\n"},
    };
    for (const auto& c : cases) {
        tk::LogLine line;
        tk::parse_log_line(c.datagram, line);
        EXPECT_EQ(console::log_view_line(line), c.shown) << c.datagram;
    }
}

}  // namespace
