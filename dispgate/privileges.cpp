/*
 * Makes the process permanently its real user, then reads all three ids back, since a successful
 * setuid alone does not prove it.
 */
#include "privileges.h"

#include <unistd.h>

#include <cerrno>

bool drop_root_for_good()
{
    const uid_t real = getuid();
    if (setuid(real) != 0)
        return false;
    uid_t r = 0, e = 0, s = 0;
    if (getresuid(&r, &e, &s) != 0)
        return false;
    if (r != real || e != real || s != real) {
        // No call has failed at this point, so errno is set by hand for the caller's perror.
        errno = EPERM;
        return false;
    }
    return true;
}
