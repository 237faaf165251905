/* Test preload for termline. A pty keeps only some of the settings a
 * program asks for (it forces 8 bits and drops parity), so every tcsetattr
 * request is appended as one line to the file named by LINE_PROBE_LOG:
 *   action iflag oflag cflag lflag ispeed ospeed cc0 cc1 ...
 * With LINE_PROBE_NO_HOSTNAME set, gethostname fails as it would when the
 * name cannot be read. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

static void log_request(int action, const struct termios* t)
{
    const char* path = getenv("LINE_PROBE_LOG");
    if (!path || !t)
        return;
    char buf[512];
    int n = snprintf(buf, sizeof buf, "%d %u %u %u %u %u %u", action, (unsigned)t->c_iflag,
                     (unsigned)t->c_oflag, (unsigned)t->c_cflag, (unsigned)t->c_lflag,
                     (unsigned)cfgetispeed(t), (unsigned)cfgetospeed(t));
    for (int i = 0; i < NCCS && n > 0 && (size_t)n < sizeof buf; ++i)
        n += snprintf(buf + n, sizeof buf - (size_t)n, " %u", (unsigned)t->c_cc[i]);
    if (n <= 0 || (size_t)n >= sizeof buf - 1)
        return;
    buf[n++] = '\n';
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    (void)!write(fd, buf, (size_t)n);
    close(fd);
}

int tcsetattr(int fd, int action, const struct termios* t)
{
    int (*real)(int, int, const struct termios*) =
        (int (*)(int, int, const struct termios*))dlsym(RTLD_NEXT, "tcsetattr");
    int saved = errno;
    log_request(action, t);
    errno = saved;
    return real(fd, action, t);
}

int gethostname(char* name, size_t len)
{
    if (getenv("LINE_PROBE_NO_HOSTNAME")) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int (*real)(char*, size_t) = (int (*)(char*, size_t))dlsym(RTLD_NEXT, "gethostname");
    return real(name, len);
}
