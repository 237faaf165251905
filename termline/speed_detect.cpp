/*
 * Finds the line speed in text that has already arrived: the line is switched to reads that do not
 * wait, the first number in the input is looked up after a pause, and the old input settings go
 * back together with any speed found.
 */
#include "speed_detect.h"

#include <unistd.h>

#include "speed_table.h"

namespace termline {

speed_t reported_speed(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] >= '0' && text[i] <= '9')
            return speed_code(text.c_str() + i);
    return 0;
}

void detect_reported_speed(termios& settings)
{
    const tcflag_t saved_iflag = settings.c_iflag;
    const cc_t saved_vmin = settings.c_cc[VMIN];
    // reported_speed takes no byte with the eighth bit set as a digit; stripping turns 0xb3 into
    // '3'.
    settings.c_iflag |= ISTRIP;
    settings.c_cc[VMIN] = 0;  // a read returns what is there, or nothing
    (void)::tcsetattr(0, TCSANOW, &settings);

    ::sleep(1);

    char buf[8192];
    ssize_t n = ::read(0, buf, sizeof buf - 1);
    if (n > 0) {
        speed_t code = reported_speed(std::string(buf, static_cast<std::size_t>(n)));
        if (code != 0) {
            ::cfsetispeed(&settings, code);
            ::cfsetospeed(&settings, code);
        }
    }

    settings.c_iflag = saved_iflag;
    settings.c_cc[VMIN] = saved_vmin;
    (void)::tcsetattr(0, TCSANOW, &settings);
}

}  // namespace termline
