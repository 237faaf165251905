// Test accounts and PAM service stacks written into the sandbox's /etc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tk {

struct Account {
    std::string name;
    std::string password;  // clear text; stored as a SHA-512 crypt hash
    uid_t uid = 0;
    gid_t gid = 0;
    std::string gecos;
    std::string home;      // created owned by the account when missing
    std::string shell;
    bool locked = false;   // "!" before the hash
};

// Appends the account to /etc/passwd and /etc/shadow.
bool add_account(const Account& account);
// Appends a group to /etc/group (and /etc/gshadow when present).
bool add_group(const std::string& name, gid_t gid, const std::vector<std::string>& members = {});
std::string crypt_password(const std::string& clear);

// Writes /etc/pam.d/<service>.
bool write_pam_service(const std::string& service, const std::string& stack);

// Stacks for common cases. Failures from pam_unix come back as plain
// authentication failures; pam_unix never delays.
std::string pam_stack_unix();
// Every phase answered by pam_debug with the given arguments, e.g. "auth=abort".
std::string pam_stack_debug(const std::string& args);
std::string pam_stack_permit();

}  // namespace tk
