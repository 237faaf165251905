/*
 * Finds the utmp entry that belongs to this process and terminal, builds the records for a login
 * and a logout, and stores them in utmp and wtmp. The entry found can be handed to both prepare
 * functions, which carry its id over; with the same id, the login record replaces the opener's
 * entry and the logout record replaces the login's. Records start zeroed and belong to the caller.
 * setutmp writes utmp first, then the history.
 */
#include "utmp.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/utmp_file.h"
#include "log.h"

namespace {

constexpr const char* kWtmpPath = "/var/log/wtmp";

// Terminal name of standard input, read once and kept for the whole run.
char own_tty_name[201];
bool own_tty_name_read = false;

const char* own_tty()
{
    if (!own_tty_name_read) {
        // Set before the lookup, so a failed ttyname is not repeated; the name then stays empty.
        own_tty_name_read = true;
        if (const char* name = ::ttyname(STDIN_FILENO))
            std::snprintf(own_tty_name, sizeof own_tty_name, "%s", name);
    }
    return own_tty_name;
}

// Copies `text` into a fixed field: zero padded, unterminated when it fills the field.
void set_field(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    // Text longer than the field is cut at the field's size.
    std::memcpy(field, text, ::strnlen(text, size));
}

utmp_ptr new_record()
{
    utmp_ptr record(static_cast<struct utmp*>(must_alloc(sizeof(struct utmp))));
    // Fields that are not set later stay zero, such as user, host and address in a logout record.
    std::memset(record.get(), 0, sizeof(struct utmp));
    return record;
}

// ut_line from the terminal line (with or without "/dev/"); ut_id from the
// caller's entry, or else from the line name past its first three characters.
void set_line_and_id(struct utmp& record, const char* line, const struct utmp* own_entry)
{
    if (std::strncmp(line, "/dev/", 5) == 0)
        line += 5;
    set_field(record.ut_line, sizeof record.ut_line, line);
    // Without an entry, pts/3 gives the id "/3" and tty1 gives "1"; a name of three characters or
    // fewer leaves the id zero.
    if (own_entry != nullptr)
        std::memcpy(record.ut_id, own_entry->ut_id, sizeof record.ut_id);
    else if (std::strlen(line) > 3)
        set_field(record.ut_id, sizeof record.ut_id, line + 3);
}

// The current time, when it can be read; zero otherwise.
void set_time(struct utmp& record)
{
    timeval now{};
    if (::gettimeofday(&now, nullptr) == 0) {
        record.ut_tv.tv_sec = static_cast<int32_t>(now.tv_sec);
        record.ut_tv.tv_usec = static_cast<int32_t>(now.tv_usec);
    }
}

struct addrinfo_free {
    void operator()(addrinfo* list) const noexcept { ::freeaddrinfo(list); }
};

// Stores the address of `host` (first result only) in ut_addr_v6.
void set_address(struct utmp& record, const char* host)
{
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, nullptr, &found) != 0 || found == nullptr)
        return;
    // Owns the list from here on, so it is freed whichever family the first result has.
    std::unique_ptr<addrinfo, addrinfo_free> list(found);
    if (found->ai_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        std::memcpy(record.ut_addr_v6, &in->sin_addr, sizeof in->sin_addr);
    } else if (found->ai_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
        std::memcpy(record.ut_addr_v6, &in6->sin6_addr, sizeof in6->sin6_addr);
    }
}

}  // namespace

utmp_ptr find_own_utmp_entry()
{
    const pid_t pid = ::getpid();
    utmp_ptr found;
    ::setutent();
    while (const struct utmp* entry = ::getutent()) {
        if (entry->ut_pid != pid || entry->ut_id[0] == '\0' ||
            (entry->ut_type != LOGIN_PROCESS && entry->ut_type != USER_PROCESS))
            continue;
        char line_path[200];
        // ut_line has no terminating zero when the name fills it, so the length is bounded here
        // and passed as the precision below.
        const int line_len = static_cast<int>(::strnlen(entry->ut_line, sizeof entry->ut_line));
        std::snprintf(line_path, sizeof line_path, entry->ut_line[0] == '/' ? "%.*s" : "/dev/%.*s",
                      line_len, entry->ut_line);
        // ttyname gives a full path, so pts/3 is compared as /dev/pts/3. If standard input has no
        // terminal name, own_tty() is empty and no entry matches, as line_path holds at least a
        // slash.
        if (std::strncmp(line_path, own_tty(), sizeof own_tty_name) != 0)
            continue;
        found = new_record();
        // getutent returns storage it reuses, so the entry is copied before the database is
        // closed.
        std::memcpy(found.get(), entry, sizeof(struct utmp));
        break;
    }
    ::endutent();
    return found;
}

utmp_ptr prepare_utmp(const char* name, const char* line, const char* host,
                      const struct utmp* own_entry)
{
    // The caller's host wins over the one in the entry. The text is kept whole for the address
    // lookup, even where ut_host cuts it.
    std::string host_text;
    if (host != nullptr && host[0] != '\0')
        host_text = host;
    else if (own_entry != nullptr && own_entry->ut_host[0] != '\0')
        host_text.assign(own_entry->ut_host, ::strnlen(own_entry->ut_host, sizeof own_entry->ut_host));

    utmp_ptr record = new_record();
    record->ut_type = USER_PROCESS;
    record->ut_pid = ::getpid();
    set_line_and_id(*record, line, own_entry);
    set_field(record->ut_user, sizeof record->ut_user, name);
    if (!host_text.empty()) {
        set_field(record->ut_host, sizeof record->ut_host, host_text.c_str());
        set_address(*record, host_text.c_str());
    }
    record->ut_session = ::getsid(0);
    set_time(*record);
    return record;
}

utmp_ptr prepare_logout_utmp(const char* line, const struct utmp* own_entry, pid_t session_pid)
{
    utmp_ptr record = new_record();
    record->ut_type = DEAD_PROCESS;
    // The logout may be recorded by another process than the one named in the login record, so the
    // ID is passed in rather than read with getpid.
    record->ut_pid = session_pid;
    set_line_and_id(*record, line, own_entry);
    set_time(*record);
    return record;
}

namespace {

// A reader that holds the file's lock cannot keep the record out; the log
// says that it was written without the lock.
void note_lock_missed(const char* path, const utmp_file::result& r)
{
    if (r.written && r.lock_missed)
        login_log(LOG_WARNING, "Could not lock %s; record written without the lock.", path);
}

}  // namespace

int setutmp(const struct utmp& record)
{
    const utmp_file::result in_utmp = utmp_file::put_entry(_PATH_UTMP, record);
    note_lock_missed(_PATH_UTMP, in_utmp);
    // The append does not depend on the result for utmp, and its own failure does not change the
    // return value.
    note_lock_missed(kWtmpPath, utmp_file::append_entry(kWtmpPath, record));
    return in_utmp.written ? 0 : 1;
}
