/*
 * Checks the speed table in both directions: text to code, including text that strtol reads only
 * in part, and code to speed for every row.
 */
#include "speed_table.h"

#include <gtest/gtest.h>

namespace {

using termline::speed_bps;
using termline::speed_code;

TEST(SpeedTable, ReadsTextLikeStrtolAndKnowsOnlyTableSpeeds)
{
    // The longest number overflows: strtol clamps it to LONG_MAX, which no row holds.
    struct Case {
        const char* text;
        speed_t code;
    } cases[] = {
        {"9600", B9600},     {"50", B50},       {"230400", B230400}, {"19200baud", B19200},
        {" 2400", B2400},    {"+300", B300},    {"134", B134},       {"9601", 0},
        {"0", 0},            {"-9600", 0},      {"abc", 0},          {"", 0},
        {"460800", 0},       {"99999999999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(speed_code(c.text), c.code) << '"' << c.text << '"';
}

TEST(SpeedTable, EveryRowMapsBothWays)
{
    for (const auto* row = termline::speed_table; row->bps != 0; ++row) {
        EXPECT_EQ(speed_code(std::to_string(row->bps).c_str()), row->code) << row->bps;
        EXPECT_EQ(speed_bps(row->code), row->bps) << row->bps;
    }
    // B460800 is a real termios speed without a row; B0 is the code of the end row, where the
    // search stops before comparing.
    EXPECT_EQ(speed_bps(B460800), -1);
    EXPECT_EQ(speed_bps(B0), -1);
}

}  // namespace
