#include "speed_detect.h"

#include <gtest/gtest.h>

#include "termline_test_support.h"

namespace {

TEST(ReportedSpeed, TakesTheFirstNumber)
{
    struct Case {
        std::string text;
        speed_t code;
    } cases[] = {
        {"CONNECT 38400\r\n", B38400},
        {"\r\nCONNECT 1200/REL\r\n", B1200},
        {"CONNECT 38401\r\n", 0},
        {"RING 2 CONNECT 9600", 0},        // the scan ends at the first digit
        {"CONNECT\r\n", 0},
        {"NO CARRIER", 0},
        {"\xb3" "2400", B2400},            // a byte with the eighth bit set is no digit
        {std::string("\0 9600", 6), B9600},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(termline::reported_speed(c.text), c.code) << ::testing::PrintToString(c.text);
}

// The modem answers the init string; termline then takes the speed from
// the answer. Runs with the real one-second pauses so the answer is sure
// to arrive before termline reads it.
TEST(DetectReportedSpeed, SetsTheSpeedTheModemReports)
{
    TK_REQUIRE_ROOT();
    struct Case {
        const char* answer;  // nullptr: nothing waiting
        speed_t speed;
    } cases[] = {
        {"CONNECT 38400\r\n", B38400},
        {"CONNECT 38401\r\n", B9600},
        {nullptr, B9600},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.answer ? c.answer : "(nothing)");
            tk::Pty pty;
            TLT_OPEN_PTY(pty);
            tlt::clear_requests();
            tlt::Start s;
            s.args = tlt::line_args(pty, {"-m", "-i", "-I", "ATDT\\015"}, "9600,2400");
            s.nosleep = false;
            auto p = tlt::start(s);
            ASSERT_TRUE(pty.expect("ATDT\r"));
            if (c.answer) {
                ASSERT_TRUE(pty.send(c.answer));
            }
            ASSERT_TRUE(pty.expect(tlt::bare_prompt, 5000));
            ASSERT_TRUE(pty.send("root\r"));
            auto r = tk::wait_recording(p.pid());
            ASSERT_TRUE(r);
            EXPECT_EQ(r->ispeed, c.speed);
            EXPECT_EQ(r->ospeed, c.speed);
            EXPECT_EQ(r->argv.back(), "root") << "the answer is not taken as typed text";

            // While it looks, the line strips the eighth bit and a read returns what is there.
            auto reqs = tlt::requests();
            ASSERT_GE(reqs.size(), 3u);
            EXPECT_TRUE(reqs[1].t.c_iflag & ISTRIP);
            EXPECT_EQ(reqs[1].t.c_cc[VMIN], 0);
            EXPECT_FALSE(reqs[2].t.c_iflag & ISTRIP);
            EXPECT_EQ(reqs[2].t.c_cc[VMIN], 1);
            EXPECT_EQ(cfgetispeed(&reqs[2].t), c.speed);
            tlt::expect_exit(p, 0);
        }
    });
}

}  // namespace
