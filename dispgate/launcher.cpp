#include "launcher.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "arguments.h"
#include "console.h"
#include "policy.h"
#include "privileges.h"
#include "server_link.h"
#include "socket_dir.h"

namespace {

constexpr int kFailure = 1;

bool user_authorised(UserPolicy policy)
{
    switch (policy) {
    case UserPolicy::ANYBODY:
        return true;
    case UserPolicy::CONSOLE:
        return getuid() == 0 || stdin_is_console();
    case UserPolicy::ROOTONLY:
        break;
    }
    return getuid() == 0;
}

// A refused user may still ask the server for information, as themselves.
int run_informational(const std::string& server_target, char* argv[])
{
    if (!drop_root_for_good()) {
        std::perror("X unable to drop setuid privileges");
        return kFailure;
    }
    // The working directory stays the caller's, so a relative target is
    // resolved in the link's directory here.
    const std::string path = server_path(server_target);
    execv(path.c_str(), argv);
    std::fprintf(stderr, "X: unprivileged exec of %s failed, aborting.\n", server_target.c_str());
    return kFailure;
}

// Gives up root for good when any argument could abuse it. Every argument is
// looked at, whatever came before.
bool drop_root_for_risky_arguments(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        switch (argument_risk(argv[i])) {
        case ArgumentRisk::NONE:
            break;
        case ArgumentRisk::ALTERNATE_CONFIG:
            if (!drop_root_for_good()) {
                std::perror("X unable to drop setuid privileges for alternate config");
                return false;
            }
            break;
        case ArgumentRisk::LONG_ARGUMENT:
            if (!drop_root_for_good()) {
                std::perror("X unable to drop setuid privileges for suspiciously long argument");
                return false;
            }
            break;
        }
    }
    return true;
}

}  // namespace

int launch_server(int argc, char* argv[])
{
    const UserPolicy user_policy = load_user_policy(kPolicyFile);

    std::string server_target;
    if (!read_server_link(server_target))
        return kFailure;

    if (!user_authorised(user_policy)) {
        if (only_informational_argument(argc, argv))
            return run_informational(server_target, argv);
        std::fputs("X: user not authorized to run the X server, aborting.\n", stderr);
        return kFailure;
    }

    prepare_socket_dir();
    if (!check_socket_dir())
        return kFailure;

    if (!drop_root_for_risky_arguments(argc, argv))
        return kFailure;

    // The server starts as root when nothing was given up.
    if (seteuid(0) != 0) {
        // Expected after a drop: root stays given up.
    }

    if (chdir(kServerDir) != 0) {
        std::fprintf(stderr, "X: cannot chdir() to %s (%s), aborting.\n", kServerDir, std::strerror(errno));
        return kFailure;
    }
    // No PATH search; a relative target is taken relative to /etc/X11.
    execv(server_target.c_str(), argv);
    std::fprintf(stderr, "X: exec of %s failed\n", server_target.c_str());
    return kFailure;
}
