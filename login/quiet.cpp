#include "quiet.h"

#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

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

// The process's supplementary groups.
bool own_groups(std::vector<gid_t>& groups)
{
    const int count = ::getgroups(0, nullptr);
    if (count < 0)
        return false;
    groups.resize(static_cast<size_t>(count));
    return ::getgroups(count, groups.data()) == count;
}

// The supplementary groups the account gets at login: its group and the
// groups that list it as a member, as initgroups sets them.
bool account_groups(const passwd& account, std::vector<gid_t>& groups)
{
    int room = 32;
    for (;;) {
        groups.resize(static_cast<size_t>(room));
        int count = room;
        if (::getgrouplist(account.pw_name, account.pw_gid, groups.data(), &count) >= 0) {
            groups.resize(static_cast<size_t>(count));
            return true;
        }
        if (count <= room)
            return false;
        room = count;
    }
}

// setfsuid and setfsgid report no failure: each returns the ID it
// replaced. Asked to set an invalid ID they change nothing and return the
// current one, which confirms the change.
bool set_fsuid(uid_t uid)
{
    ::setfsuid(uid);
    return ::setfsuid(static_cast<uid_t>(-1)) == static_cast<int>(uid);
}

bool set_fsgid(gid_t gid)
{
    ::setfsgid(gid);
    return ::setfsgid(static_cast<gid_t>(-1)) == static_cast<int>(gid);
}

// Whether `path` exists for the account itself: a name in the user's own
// directory must not let root look further than the user could (a link
// there to a root-only path would tell the user whether that path exists).
// As root the lookup runs with the account's file-system identity: its
// supplementary groups, file-system group ID and file-system user ID (which
// also takes away root's file-system capabilities) are taken on for the one
// lookup and given back after it. A step that fails counts as no file.
bool exists_for(const passwd& account, const char* path)
{
    if (::geteuid() != 0 || account.pw_uid == 0)
        return file_exists(path);
    const uid_t uid = account.pw_uid;
    const gid_t gid = account.pw_gid;
    std::vector<gid_t> own, user;
    if (!own_groups(own) || !account_groups(account, user))
        return false;
    const auto own_fsuid = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
    const auto own_fsgid = static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1)));
    const bool exists = ::setgroups(user.size(), user.data()) == 0 && set_fsgid(gid) && set_fsuid(uid) &&
                        file_exists(path);
    // The user ID first: it brings back the file-system capabilities. A
    // program that could not get its own identity back must not go on.
    if (!set_fsuid(own_fsuid) || !set_fsgid(own_fsgid) || ::setgroups(own.size(), own.data()) != 0)
        std::exit(1);
    return exists;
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
