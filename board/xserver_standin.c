/*
 * Stands in for the X server on the board, as the target of the /etc/X11/X
 * link. It prints one line saying with which identities, in which working
 * directory and with which arguments it was started, and ends with 0.
 */
#define _GNU_SOURCE
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        snprintf(cwd, sizeof cwd, "(unknown)");
    printf("stand-in X server: real uid %u, effective uid %u, directory %s, arguments:",
           (unsigned)getuid(), (unsigned)geteuid(), cwd);
    for (int i = 0; i < argc; ++i)
        printf(" [%s]", argv[i]);
    printf("\n");
    return fflush(stdout) == 0 ? 0 : 1;
}
