#include "quiet.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "defs.h"
#include "env.h"

namespace {

constexpr size_t kLineRoom = 8192;

struct file_close {
    void operator()(FILE* file) const noexcept { std::fclose(file); }
};
using file_ptr = std::unique_ptr<FILE, file_close>;

bool file_exists(const char* path)
{
    struct stat st{};
    return ::stat(path, &st) == 0;
}

// Whether `path` exists for the account itself: a name in the user's own
// directory must not let root look further than the user could (a link
// there to a root-only path would tell the user whether that path exists).
// As root the test runs in a child that has taken on the account's group
// IDs and user ID; a child that cannot be made counts as no file.
bool exists_for(const passwd& account, const char* path)
{
    if (::geteuid() != 0 || account.pw_uid == 0)
        return file_exists(path);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (::setgid(account.pw_gid) != 0 || ::initgroups(account.pw_name, account.pw_gid) != 0 ||
            ::setuid(account.pw_uid) != 0)
            ::_exit(2);
        ::_exit(file_exists(path) ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Removes the line feed that ends `line`, if there is one.
void cut_line_feed(char* line)
{
    line[std::strcspn(line, "\n")] = '\0';
}

}  // namespace

bool quiet_login_wanted(const char* user_name)
{
    const char* hush = def_string("HUSHLOGIN_FILE");
    if (hush == nullptr)
        return false;
    const struct passwd* account = ::getpwnam(user_name);
    if (account == nullptr)
        return false;
    if (hush[0] != '/') {
        char path[kLineRoom];
        std::snprintf(path, sizeof path, "%s/%s", account->pw_dir, hush);
        return exists_for(*account, path);
    }
    file_ptr file(std::fopen(hush, "re"));
    if (!file)
        return false;
    char line[kLineRoom];
    while (std::fgets(line, sizeof line, file.get()) != nullptr) {
        cut_line_feed(line);
        if (std::strcmp(line, account->pw_shell) == 0 || std::strcmp(line, account->pw_name) == 0)
            return true;
    }
    return false;
}

void term_from_type_file(const char* tty_path)
{
    if (std::getenv("TERM") != nullptr)
        return;
    const char* path = def_string("TTYTYPE_FILE");
    if (path == nullptr || !file_exists(path))
        return;
    file_ptr file(std::fopen(path, "re"));
    if (!file) {
        std::perror(path);
        return;
    }
    char line[kLineRoom];
    char type[kLineRoom];
    char terminal[kLineRoom];
    while (std::fgets(line, sizeof line, file.get()) != nullptr) {
        if (line[0] == '#')
            continue;
        cut_line_feed(line);
        if (std::sscanf(line, "%8191s %8191s", type, terminal) == 2 && std::strcmp(terminal, tty_path) == 0) {
            if (!std::ferror(file.get()))
                addenv("TERM", type);
            return;
        }
    }
}
