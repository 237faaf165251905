// Error texts as log lines carry them. A log line is written in the "C"
// locale, but a text put into it as an argument is made before: the error
// texts of the system and of PAM come from their own catalogues and would
// arrive translated. These give them untranslated, whatever locale the
// program runs in; what the user sees on the terminal stays translated.
#pragma once

#include <security/pam_appl.h>

// strerror(errnum) in the "C" locale.
const char* log_strerror(int errnum);

// pam_strerror(handle, result) in the "C" locale.
const char* log_pam_strerror(pam_handle_t* handle, int result);
