#include "login_record.h"

#include <syslog.h>
#include <unistd.h>
#include <utmp.h>

#include <cstddef>
#include <cstring>
#include <ctime>
#include <utility>

#include "common/utmp_file.h"
#include "error.h"

// The entry has the device's layout on every target: 384 bytes with the
// time as two 32-bit fields at offset 340.
static_assert(sizeof(struct utmp) == 384 && offsetof(struct utmp, ut_tv) == 340 &&
                  sizeof(std::declval<struct utmp&>().ut_tv.tv_sec) == 4,
              "the utmp record keeps 32-bit time fields");

namespace termline {

namespace {

template <std::size_t N>
void copy_field(char (&field)[N], const std::string& text)
{
    // Like strncpy: cut to the field, zero-padded, unterminated when full.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

// A reader that holds the file's lock cannot keep the entry out. Saying so
// is a warning, not a failure: the line goes on (error() would end it).
void note_lock_missed(const char* path, const utmp_file::result& r)
{
    if (!r.written || !r.lock_missed)
        return;
    openlog(program_name(), LOG_PID, LOG_AUTHPRIV);
    syslog(LOG_WARNING, "Could not lock %s; record written without the lock.", path);
    closelog();
}

bool is_process_entry(short type)
{
    return type == INIT_PROCESS || type == LOGIN_PROCESS || type == USER_PROCESS || type == DEAD_PROCESS;
}

}  // namespace

void record_login_line(const std::string& line, const std::optional<std::string>& login_host)
{
    pid_t pid = ::getpid();
    struct utmp entry;
    std::memset(&entry, 0, sizeof entry);

    utmpname(_PATH_UTMP);
    setutent();
    bool found = false;
    while (struct utmp* u = getutent()) {
        if (u->ut_pid == pid && is_process_entry(u->ut_type)) {
            std::memcpy(&entry, u, sizeof entry);
            found = true;
            break;
        }
    }
    endutent();
    if (!found)
        // "tty1" gives the id "1", "ttyS1" gives "S1".
        copy_field(entry.ut_id, line.size() > 3 ? line.substr(3) : std::string());

    copy_field(entry.ut_user, "LOGIN");
    copy_field(entry.ut_line, line);
    if (login_host)
        copy_field(entry.ut_host, *login_host);
    entry.ut_tv.tv_sec = static_cast<decltype(entry.ut_tv.tv_sec)>(std::time(nullptr));
    entry.ut_type = LOGIN_PROCESS;
    entry.ut_pid = pid;

    note_lock_missed(_PATH_UTMP, utmp_file::put_entry(_PATH_UTMP, entry));
    note_lock_missed(_PATH_WTMP, utmp_file::append_entry(_PATH_WTMP, entry));
}

}  // namespace termline
