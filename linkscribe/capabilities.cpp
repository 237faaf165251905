#include "capabilities.h"

#include <cap-ng.h>
#include <linux/capability.h>

void reduce_capabilities()
{
    capng_clear(CAPNG_SELECT_BOTH);
    // Should the kept set not be accepted, the cleared state is applied all
    // the same: the daemon then runs with fewer privileges, never with more.
    (void)capng_updatev(CAPNG_ADD, static_cast<capng_type_t>(CAPNG_EFFECTIVE | CAPNG_PERMITTED),
                        CAP_NET_BIND_SERVICE, CAP_NET_ADMIN, CAP_NET_RAW, CAP_IPC_LOCK, -1);
    // Without the right to change capabilities (an unprivileged start) this
    // fails; the daemon then runs with what it was given.
    (void)capng_apply(CAPNG_SELECT_BOTH);
}
