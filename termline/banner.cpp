/*
 * Writes what a terminal shows before a name is typed: a line break, the issue file with its
 * backslash escapes expanded, then the host name and the prompt. show_banner drives it:
 * copy_banner reads the file byte by byte and hands the byte after a backslash to print_escape,
 * whose helpers look up the domain, clock or user count when asked. The file goes out through
 * stdio and the rest through raw writes to the same descriptor, so stdio has to be flushed before
 * the next raw write.
 */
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
    // write may take only part of the buffer, so pointer and length advance by what was accepted
    // until nothing is left.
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
    // A name cut to fit may come back without a terminator; this makes the buffer a string in
    // either case.
    buf[sizeof buf - 1] = '\0';
    return true;
}

std::string nis_domain()
{
    char buf[65];
    if (::getdomainname(buf, sizeof buf) != 0)
        return unknown_domain;
    buf[sizeof buf - 1] = '\0';
    return buf;
}

// The DNS domain: the canonical name of this host after its first dot.
std::string dns_domain()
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
    // Owns the list from here, so both returns below free it; the returned std::string is built
    // from the canonical name before that happens.
    addrinfo_ptr owner(result);
    if (!result->ai_canonname)
        return unknown_domain;
    const char* dot = std::strchr(result->ai_canonname, '.');
    return dot ? dot + 1 : unknown_domain;
}

int logged_in_users()
{
    int count = 0;
    // The utmp functions share one hidden position in the file: setutent rewinds it, getutent
    // steps until it gives null, and endutent closes the file.
    utmpname(_PATH_UTMP);
    setutent();
    while (struct utmp* u = getutent())
        if (u->ut_type == USER_PROCESS)
            ++count;
    endutent();
    return count;
}

void print_date(std::FILE* out)
{
    static const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm tm;
    if (!localtime_r(&now, &tm))
        return;
    // tm_year counts from 1900, so 124 gives 2024.
    int year = tm.tm_year > 69 ? tm.tm_year + 1900 : tm.tm_year + 2000;
    std::fprintf(out, "%s %s %d  %d", weekdays[tm.tm_wday], months[tm.tm_mon], tm.tm_mday, year);
}

void print_time(std::FILE* out)
{
    std::time_t now = std::time(nullptr);
    std::tm tm;
    if (!localtime_r(&now, &tm))
        return;
    std::fprintf(out, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

void print_escape(int c, const utsname& uts, const termios& settings, const line_options& options,
                  std::FILE* out)
{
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
        std::fputs(nis_domain().c_str(), out);
        break;
    case 'O':
        std::fputs(dns_domain().c_str(), out);
        break;
    case 'd':
        print_date(out);
        break;
    case 't':
        print_time(out);
        break;
    case 'l':
        std::fputs(options.line.c_str(), out);
        break;
    case 'b':
        // A negative speed_bps result prints nothing; zero would still be printed.
        if (long bps = speed_bps(::cfgetispeed(&settings)); bps >= 0)
            std::fprintf(out, "%ld", bps);
        break;
    case 'u':
    case 'U': {
        int users = logged_in_users();
        std::fprintf(out, "%d ", users);
        if (c == 'U')
            std::fputs(tr_n("user", "users", static_cast<unsigned long>(users)), out);
        break;
    }
    default:
        std::fputc(c, out);
    }
}

void copy_banner(std::FILE* in, const termios& settings, const line_options& options)
{
    utsname uts;
    // Zeroed fields are empty strings, so the uname escapes then show nothing.
    if (::uname(&uts) != 0)
        std::memset(&uts, 0, sizeof uts);
    // An int, so that EOF stays distinct from byte 0xFF.
    int c;
    while ((c = std::getc(in)) != EOF) {
        if (c != '\\') {
            std::putchar(c);
            continue;
        }
        c = std::getc(in);
        if (c == EOF)
            break;
        print_escape(c, uts, settings, options, stdout);
    }
}

}  // namespace

void show_banner(termios& settings, const line_options& options)
{
    write_all("\r\n", 2);

    if (options.has(OPT_SHOW_ISSUE)) {
        if (file_ptr issue{std::fopen(options.issue_file.c_str(), "r")}) {
            const tcflag_t saved_oflag = settings.c_oflag;
            settings.c_oflag |= OPOST | ONLCR;
            (void)::tcsetattr(0, TCSADRAIN, &settings);

            copy_banner(issue.get(), settings, options);

            // Has to come before the flags are restored: text still in the stdio buffer would go
            // out without the CR LF mapping, and after the host name. TCSADRAIN then waits until
            // the written bytes have been sent.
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
