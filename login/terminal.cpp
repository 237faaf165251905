/*
 * Prepares the terminal on standard input for a login and later hands it to the user who logged
 * in. Line modes are read, changed in memory and written back in one step, so an invalid key
 * setting ends the program before the terminal is touched. The remote handshake reads three
 * strings in a fixed order, takes the line speed from the third and then asks ruserok() about the
 * first two. Claiming the terminal needs the account, and takes its group from the configuration
 * or else from the account.
 */
#include "terminal.h"

#include <netdb.h>
#include <sys/stat.h>
#include <syslog.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "defs.h"
#include "i18n.h"
#include "log.h"
#include "log_text.h"

namespace {

// The speed_t codes are not the plain numbers on Linux, so a number from the client has to be
// translated through a table.
struct speed_entry {
    uint32_t speed;
    speed_t code;
};

// Line speeds a remote-login client may ask for.
constexpr speed_entry kHandshakeSpeeds[] = {
    {50, B50},     {75, B75},     {110, B110},   {134, B134},     {150, B150},
    {200, B200},   {300, B300},   {600, B600},   {1200, B1200},   {1800, B1800},
    {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
};

// A number without an entry, such as 57600, gives B9600.
speed_t handshake_speed(uint32_t speed)
{
    for (const auto& entry : kHandshakeSpeeds)
        if (entry.speed == speed)
            return entry.code;
    return B9600;
}

// Ends the program when an erase or kill setting does not fit a byte.
void check_key_range(const char* key, long value)
{
    if (value >= 0 && value <= 255)
        return;
    std::fprintf(stderr, _("configuration error - cannot parse %s value: '%d'"), key,
                 static_cast<int>(value));
    std::exit(1);
}

// The speed after the "/" of a handshake terminal type; cuts `term` there.
uint32_t take_speed(char* term)
{
    // For "xterm/38400" the slash becomes a zero, which leaves "xterm" in `term`, and "38400" is
    // parsed. Text that does not convert counts as 9600.
    char* slash = std::strchr(term, '/');
    if (slash == nullptr)
        return 9600;
    *slash = '\0';
    uint32_t speed = 0;
    return parse_ulong32(slash + 1, &speed) ? speed : 9600;
}

// A decimal group ID in 0 to 4294967295, or false.
bool parse_group_id(const char* text, gid_t& gid)
{
    // strtoll() turns an empty text into 0 and stops at its end, so without this test it would
    // pass as group 0.
    if (text[0] == '\0')
        return false;
    char* end = nullptr;
    // strtoll() leaves errno alone on success, so an old value would look like an overflow.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // "5x" stops at the "x" and 4294967296 is one past the range; both are refused here and then
    // tried as names.
    if (errno != 0 || *end != '\0' || value < 0 || value > 4294967295LL)
        return false;
    gid = static_cast<gid_t>(value);
    return true;
}

}  // namespace

void set_startup_modes()
{
    termios modes{};
    if (::tcgetattr(STDIN_FILENO, &modes) != 0)
        return;
    modes.c_lflag |= ISIG | ICANON | ECHO | ECHOE | ECHOCTL | ECHOKE;
    modes.c_lflag &= ~(NOFLSH | TOSTOP | ECHOPRT);
    modes.c_oflag |= ONLCR;
    modes.c_iflag |= ICRNL;
    // The terminal's present key is the default, so an unconfigured key stays as it is.
    const long erase = def_long("ERASECHAR", modes.c_cc[VERASE]);
    const long kill = def_long("KILLCHAR", modes.c_cc[VKILL]);
    modes.c_cc[VERASE] = static_cast<cc_t>(erase);
    modes.c_cc[VKILL] = static_cast<cc_t>(kill);
    // The casts above have already cut the values to a byte, so the range is tested on the full
    // numbers, and before tcsetattr() applies anything.
    check_key_range("ERASECHAR", erase);
    check_key_range("KILLCHAR", kill);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

void read_nul_string(char* buffer, size_t room)
{
    size_t stored = 0;
    for (;;) {
        char c = 0;
        // One byte per read, because whatever follows the zero belongs to the next string or to
        // the session.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1)
            std::exit(1);
        if (c == '\0') {
            buffer[stored] = '\0';
            return;
        }
        // Leaves a place for the zero: a room of 32 keeps 31 characters, and later ones are read
        // but dropped.
        if (stored + 1 < room)
            buffer[stored++] = c;
    }
}

bool remote_handshake(const char* host, char* name, size_t name_room, char* term, size_t term_room)
{
    char remote_user[32];
    read_nul_string(remote_user, sizeof remote_user);
    read_nul_string(name, name_room);
    read_nul_string(term, term_room);

    // take_speed() also shortens `term`, so this is needed even when standard input is no
    // terminal.
    const speed_t code = handshake_speed(take_speed(term));
    termios modes{};
    if (::tcgetattr(STDIN_FILENO, &modes) == 0) {
        // The old speed bits must go first, or they would mix with the new code.
        modes.c_cflag = (modes.c_cflag & ~CBAUD) | code;
        modes.c_lflag |= ICANON | ECHO | ECHOE;
        modes.c_iflag |= ICRNL | IXON;
        modes.c_oflag |= OPOST | ONLCR;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }

    const struct passwd* local = ::getpwnam(name);
    if (local == nullptr)
        return false;
    // With this flag set, ruserok() skips /etc/hosts.equiv, so root needs an entry in its own
    // .rhosts.
    const int superuser = local->pw_uid == 0 ? 1 : 0;
    return ::ruserok(host, superuser, remote_user, name) == 0;
}

GroupPtr lookup_tty_group(const char* text)
{
    if (text == nullptr)
        return nullptr;
    gid_t gid = 0;
    if (parse_group_id(text, gid))
        return xgetgrgid(gid);
    return xgetgrnam(text);
}

void claim_terminal(const struct passwd& account)
{
    const GroupPtr group = lookup_tty_group(def_string("TTYGROUP"));
    // An unset or unknown TTYGROUP falls back to the account's primary group.
    const gid_t gid = group ? group->gr_gid : account.pw_gid;
    int error = 0;
    // The mode is changed only once the owner is; errno is saved at once because the reporting
    // calls below may overwrite it.
    if (::fchown(STDIN_FILENO, account.pw_uid, gid) != 0 ||
        ::fchmod(STDIN_FILENO, static_cast<mode_t>(def_long("TTYPERM", 0600))) != 0)
        error = errno;
    if (error == 0)
        return;
    const char* reason = std::strerror(error);
    std::fprintf(stderr, _("Unable to change owner or mode of tty stdin: %s"), reason);
    login_log(LOG_WARNING, "unable to change owner or mode of tty stdin for user `%s': %s\n",
             account.pw_name, log_strerror(error));
    if (error == EROFS)
        return;
    ::closelog();
    std::exit(1);
}
