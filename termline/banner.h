// What is shown before each name is read: CR LF, the banner file with its
// backslash escapes, and the login prompt.
#pragma once

#include <sys/utsname.h>
#include <termios.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "options.h"

namespace termline {

// What the banner escapes show about the system.
class system_facts {
public:
    virtual ~system_facts() = default;
    // The system identification (uname); all empty when it cannot be read.
    virtual const utsname& identity() = 0;
    // The NIS domain name, "unknown_domain" when it cannot be read.
    virtual std::string nis_domain() = 0;
    // The DNS domain of this host, "unknown_domain" when there is none.
    virtual std::string dns_domain() = 0;
    // The local time now; false when it cannot be had.
    virtual bool local_time(std::tm& out) = 0;
    // The number of USER_PROCESS entries in the utmp file.
    virtual int logged_in_users() = 0;
};

// The facts of the running system: the identification is read when the
// object is made, the rest anew at every request.
class live_system_facts : public system_facts {
public:
    live_system_facts();
    const utsname& identity() override { return uts_; }
    std::string nis_domain() override;
    std::string dns_domain() override;
    bool local_time(std::tm& out) override;
    int logged_in_users() override;

private:
    utsname uts_;
};

// Copies the banner text of `in` to `out`: a backslash is not copied, the
// byte after it chooses an escape (\s \n \r \v \m \o \O \d \t \l \b
// \u \U; any other byte stands for itself); a backslash at the end shows
// nothing.
void copy_banner(std::FILE* in, std::FILE* out, const termios& settings, const line_options& options,
                 system_facts& facts);

// Writes CR LF, the banner file (when it is shown and opens), and the
// prompt "<host> login: ". While the file is copied the line turns newlines
// into CR LF; `settings` is as it was afterwards.
void show_banner(termios& settings, const line_options& options);

}  // namespace termline
