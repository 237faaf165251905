/*
 * Tests the message builder directly, for its placeholders and its size limit, and the error exit
 * by running the program with a bad option value. The builder cases need no sandbox; the exit case
 * does, since it reads the system log, and it takes at least ten seconds.
 */
#include "error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "termline_test_support.h"

namespace {

using termline::format_message;

TEST(FormatMessage, ExpandsOnlySAndM)
{
    const std::string enoent = std::strerror(ENOENT);
    struct Case {
        const char* format;
        std::initializer_list<const char*> args;
        std::string message;
    } cases[] = {
        {"bad speed: %s", {"9601"}, "bad speed: 9601"},
        {"%s: can't exec %s: %m", {"tty1", "/bin/x"}, "tty1: can't exec /bin/x: " + enoent},
        {"/dev/%s: %m", {"ttyS1"}, "/dev/ttyS1: " + enoent},
        {"100%d %x %% %", {}, "100%d %x %% %"},
        {"%s and %s", {"one"}, "one and "},  // a missing argument inserts nothing
        {"%s", {"%m %s"}, "%m %s"},          // arguments are not formats
        {"no args", {}, "no args"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_message(c.format, c.args, ENOENT), c.message) << c.format;
}

TEST(FormatMessage, CutsAtTheBuffer)
{
    const std::size_t limit = termline::error_buffer_size - 1;
    // 10000 characters exceed the 8191 that fit, so the argument is cut and the text after it is
    // lost.
    std::string long_arg(10000, 'x');
    std::string m = format_message("%s: input overrun", {long_arg.c_str()}, 0);
    EXPECT_EQ(m, std::string(limit, 'x'));

    // 8188 characters leave room for three, so the error text is cut to its first three.
    std::string almost(limit - 3, 'y');
    m = format_message("%s%m", {almost.c_str()}, ENOENT);
    EXPECT_EQ(m, almost + std::string(std::strerror(ENOENT)).substr(0, 3));

    // Plain format text is held to the same limit as insertions.
    std::string long_format(limit + 50, 'z');
    EXPECT_EQ(format_message(long_format.c_str(), {}, 0).size(), limit);
}

// The only run of the reporter with its real pause: the log line first,
// then ten seconds, then exit status 1.
TEST(Error, LogsThenPausesTenSecondsAndExitsOne)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        tlt::Start s;
        s.args = {"-t", "0", "9600", "tty1"};
        // Keeps the real pause, which the elapsed time below measures.
        s.nosleep = false;
        long begin = tlt::monotonic_ms();
        auto p = tlt::start(s);
        ASSERT_TRUE(sb.syslog().wait_for("bad timeout value: 0", 3000));
        EXPECT_TRUE(p.running()) << "the pause comes after the log line";
        auto st = p.wait(20000);
        long elapsed = tlt::monotonic_ms() - begin;
        EXPECT_TRUE(st.exited && st.code == 1) << tk::describe(st);
        EXPECT_GE(elapsed, 10000);
        // The upper bound leaves five seconds for start and exit.
        EXPECT_LT(elapsed, 15000);
        tlt::expect_error_logged(sb, "bad timeout value: 0", p.pid());
    });
}

}  // namespace
