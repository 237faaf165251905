/* Test preload: every fork(2) fails with EAGAIN, as when the process table
 * is full. */
#include <errno.h>
#include <sys/types.h>
#include <unistd.h>

pid_t fork(void)
{
    errno = EAGAIN;
    return -1;
}
