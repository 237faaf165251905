// Fuzz target: the banner file with its backslash escapes, shown with fixed
// system information. The first byte chooses some of that information
// (bits 0-1: users logged in, bit 2: no local time, bit 3: no DNS domain);
// the rest is the banner file. Checked beyond memory safety: the banner
// shown is the file with every escape replaced by what it names.
#include <sys/utsname.h>
#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "banner.h"

namespace {

// Replaces the running system so that the output depends on the input alone. Its strings must stay
// equal to those in escape_text, since a mismatch makes the comparison fail.
class fixed_facts : public termline::system_facts {
public:
    fixed_facts(int users, bool have_time, bool have_dns) : users_(users), have_time_(have_time), have_dns_(have_dns)
    {
        std::memset(&uts_, 0, sizeof uts_);
        std::strcpy(uts_.sysname, "Linux");
        std::strcpy(uts_.nodename, "alpha");
        std::strcpy(uts_.release, "6.1.0-armmp");
        std::strcpy(uts_.version, "#1 SMP Debian");
        std::strcpy(uts_.machine, "armv7l");
    }
    const utsname& identity() override { return uts_; }
    std::string nis_domain() override { return "nis.example"; }
    std::string dns_domain() override { return have_dns_ ? "example.net" : "unknown_domain"; }
    bool local_time(std::tm& out) override
    {
        if (!have_time_)
            return false;
        // Clears the fields not set here. The values make 29 February 2024, a Thursday, at
        // 07:05:09: month 1 is February, and the one-digit numbers exercise the zero padding.
        out = std::tm{};
        out.tm_year = 124;  // 2024
        out.tm_mon = 1;
        out.tm_mday = 29;
        out.tm_wday = 4;
        out.tm_hour = 7;
        out.tm_min = 5;
        out.tm_sec = 9;
        return true;
    }
    int logged_in_users() override { return users_; }

private:
    utsname uts_;
    int users_;
    bool have_time_;
    bool have_dns_;
};

// What each escape shows with the facts above, on line ttyS1 at 38400.
std::string escape_text(char c, int users, bool have_time, bool have_dns)
{
    switch (c) {
    case 's': return "Linux";
    case 'n': return "alpha";
    case 'r': return "6.1.0-armmp";
    case 'v': return "#1 SMP Debian";
    case 'm': return "armv7l";
    case 'o': return "nis.example";
    case 'O': return have_dns ? "example.net" : "unknown_domain";
    case 'd': return have_time ? "Thu Feb 29  2024" : "";
    case 't': return have_time ? "07:05:09" : "";
    case 'l': return "ttyS1";
    case 'b': return "38400";
    case 'u': return std::to_string(users) + " ";
    // Only a count of exactly 1 takes the singular, so 0 gives "0 users".
    case 'U': return std::to_string(users) + (users == 1 ? " user" : " users");
    // The count form of the constructor keeps a zero byte as one character.
    default: return std::string(1, c);
    }
}

[[noreturn]] void fail(const std::string& banner, const std::string& got, const std::string& want)
{
    std::fprintf(stderr, "banner: file '%s'\n  shows '%s'\n  wants '%s'\n", banner.c_str(), got.c_str(),
                 want.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One byte chooses the facts, and at least one more is needed for a file that is not empty.
    if (size < 2)
        return 0;
    static const int user_counts[] = {0, 1, 2, 37};
    // The low two bits index the table, so a first byte of 6 gives 2 users (6 & 3 = 2) and, with
    // bit 2 set, no local time.
    const int users = user_counts[data[0] & 3];
    const bool have_time = (data[0] & 4) == 0;
    const bool have_dns = (data[0] & 8) == 0;
    std::string banner(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string want;
    for (size_t i = 0; i < banner.size(); ++i) {
        if (banner[i] != '\\') {
            want += banner[i];
            continue;
        }
        // Moves past the backslash, so the second of a doubled pair is taken as an escape and
        // cannot start another.
        if (++i == banner.size())
            break;
        want += escape_text(banner[i], users, have_time, have_dns);
    }

    termline::line_options options;
    options.line = "ttyS1";
    termios settings{};
    ::cfsetispeed(&settings, B38400);
    fixed_facts facts(users, have_time, have_dns);
    // Reads straight from banner's own storage, so the string must outlive the stream.
    std::FILE* in = fmemopen(banner.data(), banner.size(), "r");
    char* shown = nullptr;
    size_t shown_size = 0;
    std::FILE* out = open_memstream(&shown, &shown_size);
    if (in == nullptr || out == nullptr)
        std::abort();
    termline::copy_banner(in, out, settings, options, facts);
    std::fclose(in);
    // open_memstream sets shown and shown_size on flush or close, so the stream is closed before
    // either is read.
    std::fclose(out);
    // Built with the length, so zero bytes inside the output are compared too.
    const std::string got(shown, shown_size);
    std::free(shown);
    if (got != want)
        fail(banner, got, want);
    return 0;
}
