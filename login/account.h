// The account switch and the start of the shell: group and user IDs, the
// subsystem root, the home directory with the account's session entries,
// and executing the shell as a login shell.
#pragma once

#include <pwd.h>

// Sets the real, effective and saved group ID and the supplementary groups
// of the account: 0, or -1 after a message and a log line.
int set_group_ids(const passwd& account);

// Sets the real, effective and saved user ID of the account: 0, or -1 after
// a message and a log line.
int set_user_id(const passwd& account);

// Makes the account's home directory the root and working directory, when
// only root can have changed what the next login pass reads there (see
// subsystem_root.h). Returns only on success; otherwise ends the program
// with status 1.
void enter_subsystem_root(const passwd& account);

// Changes to the home directory (or "/" when DEFAULT_HOME allows it) and
// adds HOME, SHELL, USER, LOGNAME and PATH to the session environment. The
// account's home and an empty shell are replaced in the record by what is
// used. Returns only on success; otherwise ends the program with status 1.
void fill_account_env(passwd& account);

// Executes `program` with the one argument `argument_zero` (by default "-"
// and the program's base name) and `environment`; a readable, executable
// file without an interpreter line is run by /bin/bash. Returns only when
// nothing could be executed: the error number, after a message.
int start_shell(const char* program, const char* argument_zero, char* const* environment);
