#include "quiet.h"

#include <pwd.h>
#include <sys/stat.h>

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
        return file_exists(path);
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
