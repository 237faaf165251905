#include "banner.h"

#include <netdb.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <utmp.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "messages.h"
#include "speed_table.h"

namespace termline {

namespace {

constexpr const char unknown_domain[] = "unknown_domain";

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

struct addrinfo_deleter {
    void operator()(addrinfo* ai) const { freeaddrinfo(ai); }
};
using addrinfo_ptr = std::unique_ptr<addrinfo, addrinfo_deleter>;

void write_all(const char* data, std::size_t len)
{
    while (len > 0) {
        ssize_t n = ::write(1, data, len);
        if (n <= 0)
            return;  // nothing more can be shown; the read that follows finds out
        data += n;
        len -= static_cast<std::size_t>(n);
    }
}

// The host name, or false when it cannot be read.
bool host_name(char (&buf)[65])
{
    if (::gethostname(buf, sizeof buf) != 0)
        return false;
    buf[sizeof buf - 1] = '\0';
    return true;
}

void print_date(std::FILE* out, system_facts& facts)
{
    static const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm;
    if (!facts.local_time(tm))
        return;
    int year = tm.tm_year > 69 ? tm.tm_year + 1900 : tm.tm_year + 2000;
    std::fprintf(out, "%s %s %d  %d", weekdays[tm.tm_wday], months[tm.tm_mon], tm.tm_mday, year);
}

void print_time(std::FILE* out, system_facts& facts)
{
    std::tm tm;
    if (!facts.local_time(tm))
        return;
    std::fprintf(out, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

void print_escape(int c, system_facts& facts, const termios& settings, const line_options& options,
                  std::FILE* out)
{
    const utsname& uts = facts.identity();
    switch (c) {
    case 's':
        std::fputs(uts.sysname, out);
        break;
    case 'n':
        std::fputs(uts.nodename, out);
        break;
    case 'r':
        std::fputs(uts.release, out);
        break;
    case 'v':
        std::fputs(uts.version, out);
        break;
    case 'm':
        std::fputs(uts.machine, out);
        break;
    case 'o':
        std::fputs(facts.nis_domain().c_str(), out);
        break;
    case 'O':
        std::fputs(facts.dns_domain().c_str(), out);
        break;
    case 'd':
        print_date(out, facts);
        break;
    case 't':
        print_time(out, facts);
        break;
    case 'l':
        std::fputs(options.line.c_str(), out);
        break;
    case 'b':
        if (long bps = speed_bps(::cfgetispeed(&settings)); bps >= 0)
            std::fprintf(out, "%ld", bps);
        break;
    case 'u':
    case 'U': {
        int users = facts.logged_in_users();
        std::fprintf(out, "%d ", users);
        if (c == 'U')
            std::fputs(tr_n("user", "users", static_cast<unsigned long>(users)), out);
        break;
    }
    default:
        std::fputc(c, out);
    }
}

}  // namespace

live_system_facts::live_system_facts()
{
    if (::uname(&uts_) != 0)
        std::memset(&uts_, 0, sizeof uts_);
}

std::string live_system_facts::nis_domain()
{
    char buf[65];
    if (::getdomainname(buf, sizeof buf) != 0)
        return unknown_domain;
    buf[sizeof buf - 1] = '\0';
    return buf;
}

// The canonical name of this host after its first dot.
std::string live_system_facts::dns_domain()
{
    char host[65];
    if (!host_name(host))
        return unknown_domain;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_flags = AI_CANONNAME;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result)
        return unknown_domain;
    addrinfo_ptr owner(result);
    if (!result->ai_canonname)
        return unknown_domain;
    const char* dot = std::strchr(result->ai_canonname, '.');
    return dot ? dot + 1 : unknown_domain;
}

bool live_system_facts::local_time(std::tm& out)
{
    std::time_t now = std::time(nullptr);
    return localtime_r(&now, &out) != nullptr;
}

int live_system_facts::logged_in_users()
{
    int count = 0;
    utmpname(_PATH_UTMP);
    setutent();
    while (struct utmp* u = getutent())
        if (u->ut_type == USER_PROCESS)
            ++count;
    endutent();
    return count;
}

void copy_banner(std::FILE* in, std::FILE* out, const termios& settings, const line_options& options,
                 system_facts& facts)
{
    int c;
    while ((c = std::getc(in)) != EOF) {
        if (c != '\\') {
            std::putc(c, out);
            continue;
        }
        c = std::getc(in);
        if (c == EOF)
            break;
        print_escape(c, facts, settings, options, out);
    }
}

void show_banner(termios& settings, const line_options& options)
{
    write_all("\r\n", 2);

    if (options.has(OPT_SHOW_ISSUE)) {
        if (file_ptr issue{std::fopen(options.issue_file.c_str(), "r")}) {
            const tcflag_t saved_oflag = settings.c_oflag;
            settings.c_oflag |= OPOST | ONLCR;
            (void)::tcsetattr(0, TCSADRAIN, &settings);

            live_system_facts facts;
            copy_banner(issue.get(), stdout, settings, options, facts);

            std::fflush(stdout);
            settings.c_oflag = saved_oflag;
            (void)::tcsetattr(0, TCSADRAIN, &settings);
        }
    }

    char host[65];
    if (host_name(host))
        write_all(host, std::strlen(host));
    write_all(" login: ", 8);
}

}  // namespace termline
