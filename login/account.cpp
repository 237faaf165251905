/*
 * Turns a login process into the account's own session: group and user IDs, an optional changed
 * root, the home directory and environment, and finally the shell. The ID setters and the shell
 * start report failure to the caller, while the root and home steps end the process with status 1.
 * Failures in the ID, root and home steps are logged and the log is closed before control leaves.
 */
#include "account.h"

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "defs.h"
#include "env.h"
#include "i18n.h"
#include "log.h"
#include "log_text.h"
#include "lookup.h"
#include "subsystem_root.h"
#include "unique_fd.h"

// Has to run before set_user_id(), since changing groups needs the privilege that setuid() to an
// ordinary user gives up. errno is saved first because perror() and the logging may overwrite it.
int set_group_ids(const passwd& account)
{
    if (::setgid(account.pw_gid) != 0) {
        const int error = errno;
        std::perror("setgid");
        login_log(LOG_ERR, "bad group ID `%d' for user `%s': %s\n", static_cast<int>(account.pw_gid),
                  account.pw_name, log_strerror(error));
        close_login_log();
        return -1;
    }
    if (::initgroups(account.pw_name, account.pw_gid) != 0) {
        const int error = errno;
        std::perror("initgroups");
        login_log(LOG_ERR, "initgroups failed for user `%s': %s\n", account.pw_name, log_strerror(error));
        close_login_log();
        return -1;
    }
    return 0;
}

int set_user_id(const passwd& account)
{
    if (::setuid(account.pw_uid) != 0) {
        const int error = errno;
        std::perror("setuid");
        login_log(LOG_ERR, "bad user ID `%d' for user `%s': %s\n", static_cast<int>(account.pw_uid),
                  account.pw_name, log_strerror(error));
        close_login_log();
        return -1;
    }
    return 0;
}

void enter_subsystem_root(const passwd& account)
{
    const char* home = account.pw_dir;
    if (home == nullptr || home[0] != '/') {
        std::printf(_("Invalid root directory '%s'\n"), home != nullptr ? home : "");
        login_log(LOG_WARNING, "invalid root `%s' for user `%s'\n", home != nullptr ? home : "", account.pw_name);
        close_login_log();
        std::exit(1);
    }
    // The directory checked is the one entered, whatever happens to the
    // name meanwhile.
    const unique_fd root(::open(home, O_PATH | O_DIRECTORY | O_CLOEXEC));
    // The checks short-circuit, so nothing is entered unless the directory passes. fchdir() comes
    // before chroot(".") so that the new root is the opened directory and the working directory
    // lies inside it.
    if (!root.valid() || !subsystem_root_is_safe(root.get()) || ::fchdir(root.get()) != 0 || ::chroot(".") != 0) {
        std::printf(_("Can't change root directory to '%s'\n"), home);
        login_log(LOG_WARNING, "no subsystem root `%s' for user `%s'\n", home, account.pw_name);
        close_login_log();
        std::exit(1);
    }
}

namespace {

// Replaces one string field of an owned account copy.
void replace_field(char*& field, const char* text)
{
    // Copies before freeing, so the text may even come from the field being replaced.
    HeapChars copy = must_strdup(text);
    std::free(field);
    field = copy.release();
}

void add_path_entry(const passwd& account)
{
    // A setting containing '=' is passed on as a complete assignment, such as "PATH=/bin";
    // otherwise the value alone is given to PATH.
    const char* path = def_string(account.pw_uid == 0 ? "ENV_SUPATH" : "ENV_PATH");
    if (path == nullptr)
        addenv("PATH=/bin:/usr/bin", nullptr);
    else if (std::strchr(path, '=') != nullptr)
        addenv(path, nullptr);
    else
        addenv("PATH", path);
}

}  // namespace

void fill_account_env(passwd& account)
{
    const char* home = account.pw_dir != nullptr ? account.pw_dir : "";
    // A missing home becomes "", for which chdir() fails, so it takes the same fallback as an
    // unreachable directory. After the fallback replaces pw_dir, `home` may point at freed memory
    // and must not be used.
    if (::chdir(home) != 0) {
        if (def_bool("DEFAULT_HOME") && ::chdir("/") == 0) {
            std::puts(_("No directory, logging in with HOME=/"));
            replace_field(account.pw_dir, "/");
        } else {
            std::fprintf(stderr, _("Unable to cd to '%s'\n"), home);
            login_log(LOG_WARNING, "unable to cd to `%s' for user `%s'\n", home, account.pw_name);
            close_login_log();
            std::exit(1);
        }
    }
    addenv("HOME", account.pw_dir);

    if (account.pw_shell == nullptr || account.pw_shell[0] == '\0')
        replace_field(account.pw_shell, "/bin/bash");
    addenv("SHELL", account.pw_shell);

    addenv("USER", account.pw_name);
    addenv("LOGNAME", account.pw_name);
    add_path_entry(account);
}

// Returns only on failure, with an errno value.
int start_shell(const char* program, const char* argument_zero, char* const* environment)
{
    if (program == nullptr) {
        errno = EINVAL;
        return EINVAL;
    }
    char login_arg0[1024];
    // The leading dash marks a login shell: "/bin/bash" gives "-bash", and a name without a slash
    // is used whole.
    if (argument_zero == nullptr) {
        const char* slash = std::strrchr(program, '/');
        std::snprintf(login_arg0, sizeof login_arg0, "-%s", slash != nullptr ? slash + 1 : program);
        argument_zero = login_arg0;
    }

    ::execle(program, argument_zero, static_cast<char*>(nullptr), environment);
    int error = errno;
    // A script without an interpreter line: let the shell read it.
    if (::access(program, R_OK | X_OK) == 0) {
        ::execle("/bin/bash", "sh", "-", program, static_cast<char*>(nullptr), environment);
        error = errno;
    }

    char text[1024];
    std::snprintf(text, sizeof text, _("Cannot execute %s"), program);
    // Restored because formatting and translation may have changed errno, which perror() reads.
    errno = error;
    std::perror(text);
    return error;
}
