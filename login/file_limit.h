// The file-size limit (RLIMIT_FSIZE) of the caller: lifted for the login
// program itself so that its records (utmp, wtmp, failure records) are
// written whatever limit the caller chose, and given back to the session.
#pragma once

// Remembers the caller's limit and lifts it for this process and its
// children. Needs root (the hard limit is raised too); without it the limit
// stays as it was.
void lift_file_size_limit();

// Gives the session the caller's limit again, unless the limit is no longer
// the one lifted (a PAM session module set its own, which then stays).
void restore_file_size_limit();
