// The login program's system log: identity "login", the process ID in every
// line, facility LOG_AUTHPRIV. Every line is written in the "C" locale so
// that log texts are never translated or formatted for a locale.
#pragma once

#include <syslog.h>

void open_login_log();
void close_login_log();

// Writes one log line at `priority` (LOG_CRIT, LOG_ERR, ...).
void login_log(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
