/*
 * Sends the daemon's messages to syslog; debug lines are dropped before formatting while the flag
 * is zero.
 */
#include "trace_log.h"

#include <syslog.h>

#include <cstdarg>

volatile sig_atomic_t debug_enabled = 0;

void open_trace_log()
{
    openlog("linkscribe", LOG_PID | LOG_NDELAY | LOG_PERROR, LOG_DAEMON);
}

void trace_debug(const char* format, ...)
{
    if (!debug_enabled)
        return;
    va_list args;
    va_start(args, format);
    vsyslog(LOG_DEBUG, format, args);
    va_end(args);
}
