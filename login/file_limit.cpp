#include "file_limit.h"

#include <sys/resource.h>

namespace {

rlimit caller_limit{};
rlimit lifted_limit{};
bool lifted = false;

}  // namespace

void lift_file_size_limit()
{
    if (::getrlimit(RLIMIT_FSIZE, &caller_limit) != 0)
        return;
    // Without the right to raise hard limits (a container may withhold
    // it), the soft limit can still go up to the hard one.
    const rlimit wanted[] = {{RLIM_INFINITY, RLIM_INFINITY}, {caller_limit.rlim_max, caller_limit.rlim_max}};
    for (const rlimit& limit : wanted) {
        if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
            lifted_limit = limit;
            lifted = true;
            return;
        }
    }
}

void restore_file_size_limit()
{
    if (!lifted)
        return;
    rlimit now{};
    if (::getrlimit(RLIMIT_FSIZE, &now) != 0 || now.rlim_cur != lifted_limit.rlim_cur ||
        now.rlim_max != lifted_limit.rlim_max)
        return;
    // Lowering a limit cannot fail for lack of rights; should it fail all
    // the same, the session merely keeps a larger limit.
    (void)::setrlimit(RLIMIT_FSIZE, &caller_limit);
}
