/*
 * Maps speeds to termios codes and back by a linear search of one table, which both functions end
 * at the row with speed 0.
 */
#include "speed_table.h"

#include <cstdlib>

namespace termline {

const speed_row speed_table[] = {
    {50, B50},       {75, B75},       {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},     {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {0, 0},
};

speed_t speed_code(const char* text)
{
    long bps = std::strtol(text, nullptr, 10);
    // The end row is not compared, so "0" and text without a number leave the loop as a miss.
    for (const speed_row* row = speed_table; row->bps != 0; ++row)
        if (row->bps == bps)
            return row->code;
    return 0;
}

long speed_bps(speed_t code)
{
    for (const speed_row* row = speed_table; row->bps != 0; ++row)
        if (row->code == code)
            return row->bps;
    return -1;
}

}  // namespace termline
