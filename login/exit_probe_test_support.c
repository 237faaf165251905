/* Test preload: notes the status of every exit(3) call of a process in
 * /tmp/exit-probe as "<pid> <status>" lines, so tests can see how a child
 * that a program reaps itself has ended. The file must exist already (the
 * probe never creates it: it may run under another user ID). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

void exit(int status)
{
    int fd = open("/tmp/exit-probe", O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        dprintf(fd, "%ld %d\n", (long)getpid(), status);
        close(fd);
    }
    void (*real_exit)(int) = (void (*)(int))dlsym(RTLD_NEXT, "exit");
    if (real_exit != NULL)
        real_exit(status);
    _exit(status);
}
