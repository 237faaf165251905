// The environment rules: scrubbing the inherited environment before anything
// reads it, the session environment handed to the user's shell (entries are
// added or replaced by name), and command-line assignments with protected
// names refused.
#pragma once

#include <cstddef>

// Removes, in place, inherited entries that could steer a privileged process:
// loader, shell start-up, path and mail variables, and locale names that
// contain a "/".
void scrub_inherited_env();

// Creates the empty session environment (dropping any earlier one).
void init_session_env();

// Adds or replaces one session entry: "text=value", or with a null `value`
// the entry `text`, which must then be of the form name=value. A replaced
// entry stays allocated (a copy of the process environment made by
// setenv() may still point at it).
void addenv(const char* text, const char* value);

// Handles the command-line arguments after the user name: name=value sets
// that entry unless the name is protected (also every name the C library
// keeps from set-user-ID programs), other words become L1, L2, ...
void set_env(int count, char* const* arguments);

// The session environment, a null-terminated array owned by this module.
char** session_env_entries();
size_t session_env_size();

// Makes the session environment the process environment.
void use_session_env();
