#include "initstring.h"

#include <gtest/gtest.h>

namespace {

TEST(Initstring, DecodesEscapes)
{
    struct Case {
        const char* arg;
        std::string text;
    } cases[] = {
        {"ATZ", "ATZ"},
        {"ATZ\\015", "ATZ\r"},
        {"a\\\\b", "a\\b"},
        {"\\101\\102C", "ABC"},
        {"\\1012", "A2"},           // three digits at most
        {"\\7a", "\7a"},            // one digit, then a normal character
        {"\\777", "\xff"},          // modulo 256
        {"\\400x", ""},            // 0400 is 256: a zero byte ends the text
        {"ab\\q", "ab"},            // backslash before another character ends it
        {"ab\\", "ab"},             // and so does one at the end
        {"x\\0y", "x"},
        {"\\\\\\\\", "\\\\"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        ASSERT_TRUE(termline::decode_initstring(c.arg, out)) << c.arg;
        EXPECT_EQ(out, c.text) << '"' << c.arg << '"';
    }
}

}  // namespace
