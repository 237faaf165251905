/*
 * Appends colon-separated records to the account files in /etc and writes PAM service files below
 * it. add_account turns a clear password into a hash through crypt_password before it builds the
 * shadow record, while the pam_stack functions only return text for a caller to hand to
 * write_pam_service. The paths are fixed, so the calls change whichever /etc the process sees.
 */
#include "accounts.h"

#include <crypt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "files.h"

namespace tk {

std::string crypt_password(const std::string& clear)
{
    static const char alphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::random_device rd;
    std::string salt = "$6$";
    // The alphabet has 64 characters, so the remainder reaches each of them and never the
    // terminating zero.
    for (int i = 0; i < 16; ++i)
        salt += alphabet[rd() % 64];
    crypt_data data{};
    const char* hash = ::crypt_r(clear.c_str(), salt.c_str(), &data);
    return hash ? hash : "";
}

bool add_account(const Account& a)
{
    std::string line = a.name + ":x:" + std::to_string(a.uid) + ":" + std::to_string(a.gid) + ":" +
                       a.gecos + ":" + a.home + ":" + a.shell + "\n";
    // An empty password leaves the field empty instead of hashing an empty string; with `locked`
    // set the field is then a bare "!", which no password matches.
    std::string hash = a.password.empty() ? "" : crypt_password(a.password);
    if (a.locked)
        hash = "!" + hash;
    std::string shadow = a.name + ":" + hash + ":19000:0:99999:7:::\n";
    if (!append_file("/etc/passwd", line) || !append_file("/etc/shadow", shadow))
        return false;
    ::chmod("/etc/shadow", 0640);
    // A home that exists keeps its owner and mode. Of the directories made here only the last is
    // given to the account, not its new parents.
    if (!a.home.empty() && ::access(a.home.c_str(), F_OK) != 0) {
        if (!make_dirs(a.home, 0755) || ::chown(a.home.c_str(), a.uid, a.gid) != 0)
            return false;
    }
    return true;
}

bool add_group(const std::string& name, gid_t gid, const std::vector<std::string>& members)
{
    std::string list;
    for (size_t i = 0; i < members.size(); ++i)
        list += (i ? "," : "") + members[i];
    if (!append_file("/etc/group", name + ":x:" + std::to_string(gid) + ":" + list + "\n"))
        return false;
    if (::access("/etc/gshadow", F_OK) == 0)
        return append_file("/etc/gshadow", name + ":!::" + list + "\n");
    return true;
}

bool write_pam_service(const std::string& service, const std::string& stack)
{
    return make_dirs("/etc/pam.d") && write_file("/etc/pam.d/" + service, stack);
}

std::string pam_stack_unix()
{
    // success=1 skips one module: when pam_unix accepts, pam_deny is jumped over and pam_permit
    // gives the result. Any other answer is ignored, and pam_deny ends the phase at once.
    return "auth [success=1 default=ignore] pam_unix.so nodelay\n"
           "auth requisite pam_deny.so\n"
           "auth required pam_permit.so\n"
           "account required pam_unix.so\n"
           "password required pam_unix.so nodelay\n"
           "session required pam_unix.so\n";
}

std::string pam_stack_debug(const std::string& args)
{
    return "auth required pam_debug.so " + args + "\n" +
           "account required pam_debug.so " + args + "\n" +
           "password required pam_debug.so " + args + "\n" +
           "session required pam_debug.so " + args + "\n";
}

std::string pam_stack_permit()
{
    return "auth required pam_permit.so\n"
           "account required pam_permit.so\n"
           "password required pam_permit.so\n"
           "session required pam_permit.so\n";
}

}  // namespace tk
