/* Preload that makes every sleep call return at once, so tests of programs
 * with fixed pauses stay fast. Timers (alarm) are left alone. */
#define _GNU_SOURCE
#include <time.h>
#include <unistd.h>

unsigned int sleep(unsigned int seconds)
{
    (void)seconds;
    return 0;
}

int usleep(useconds_t usec)
{
    (void)usec;
    return 0;
}

int nanosleep(const struct timespec* req, struct timespec* rem)
{
    (void)req;
    if (rem) {
        rem->tv_sec = 0;
        rem->tv_nsec = 0;
    }
    return 0;
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* req, struct timespec* rem)
{
    (void)clock;
    (void)flags;
    return nanosleep(req, rem);
}
