// Milliseconds on the monotonic clock, for the kit's time-outs.
#pragma once

#include <time.h>

namespace tk {

inline long monotonic_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

}  // namespace tk
