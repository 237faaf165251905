// Giving up the root privileges this set-user-ID program starts with.
#pragma once

// Sets the real, effective and saved user ids to the real user id, so root
// cannot be taken back. Checks the result: when any of the three is left
// different (a process without the capability to change user ids only
// changes its effective id), returns false with errno set.
bool drop_root_for_good();
