// Whether a directory can be trusted as the root of a second login pass:
// that pass reads the account databases and the PAM configuration from it
// and loads PAM and name-service modules from its library directories, as
// root, so nobody but root may have been able to change any of them.
#pragma once

#include <string>
#include <vector>

// The directories below the new root that the next pass trusts: "etc",
// "etc/pam.d" and the library directories the loader and PAM search.
const std::vector<std::string>& subsystem_root_trusted_dirs();

// True when the directory open at `root_fd` is owned by root and not
// writable by group or others, and so is every trusted directory below it
// together with every directory on the way to it. Symbolic links are
// followed the way they resolve once `root_fd` is the root ("/" and ".."
// never lead out of it). A trusted directory that does not exist is
// accepted: nobody but root can create it there. Anything else on the way
// (a file, a link loop, an unreadable entry) is refused.
bool subsystem_root_is_safe(int root_fd);
