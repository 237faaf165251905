/*
 * Reads a login name key by key from descriptor 0, echoes it to descriptor 1 and records in
 * typed_chars what the keys show about the terminal. An attempt clears those findings, pauses,
 * drops pending input and shows the prompt, then feeds the bytes to a fresh name_scanner until the
 * line ends. An empty line brings a new prompt but keeps the findings of the attempt. A zero byte
 * with several speeds listed gives nullptr, and main then calls cycle_speed before it tries again.
 * The name buffer and the speed position are static, so a new attempt overwrites the last name.
 */
#include "name_reader.h"

#include <unistd.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "banner.h"
#include "error.h"
#include "messages.h"

namespace termline {

namespace {

constexpr int BS = 8;
constexpr int CTRL_D = 4;

char name_buffer[name_buffer_size];
// Index into options.speeds of the speed in use; it starts at 0 because main sets the line up with
// speeds[0].
int speed_position = 0;

// Wipes one character from the screen; with even parity seen the terminal
// wants the eighth bit set.
const unsigned char rubout_sequences[4][3] = {
    {0x08, 0x20, 0x08},
    {0x08, 0x20, 0x08},
    {0x88, 0xA0, 0x88},
    {0x88, 0xA0, 0x88},
};

void put(const void* data, std::size_t len)
{
    (void)!::write(1, data, len);
}

unsigned char read_byte(const line_options& options)
{
    unsigned char byte;
    ssize_t n = ::read(0, &byte, 1);
    if (n == 1)
        return byte;
    // The other end has gone (hang-up or end of input) or a signal came.
    if (n == 0 || errno == EINTR || errno == EIO)
        std::exit(0);
    error(tr("%s: read: %m"), options.line);
}

}  // namespace

int parity_of(unsigned char byte)
{
    return std::popcount(byte) % 2 ? ODD_PARITY_SEEN : EVEN_PARITY_SEEN;
}

bool is_upper_only(const char* name)
{
    bool upper = false;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (std::islower(c))
            return false;
        if (std::isupper(c))
            upper = true;
    }
    return upper;
}

name_scanner::name_scanner(const line_options& options, typed_chars& chars, char* buffer, std::size_t room,
                           echo_fn echo)
    : options_(options), chars_(chars), buffer_(buffer), room_(room), echo_(echo)
{
    chars_.end_char = 0;
}

void name_scanner::rubout()
{
    // parity_seen is an OR of 1 and 2, so it stays within 0 to 3 and fits the four rows.
    echo_(rubout_sequences[chars_.parity_seen], sizeof rubout_sequences[chars_.parity_seen]);
}

name_scanner::outcome name_scanner::feed(unsigned char byte)
{
    // Tested on the raw byte, before the eighth bit is stripped: 0x80 becomes 0 below but does not
    // change the speed.
    if (byte == 0 && options_.speed_count > 1)
        return outcome::next_speed;

    int value = byte;
    if (!options_.eight_bit && (byte & 0x80)) {
        // Only bytes with the eighth bit set count, so plain 7-bit input leaves 0 here. 0x8D has
        // four 1 bits: it adds EVEN_PARITY_SEEN and goes on as 0x0D, a CR.
        chars_.parity_seen |= parity_of(byte);
        value = byte & 0x7f;
    }

    switch (value) {
    case CR:
    case LF:
        buffer_[len_] = '\0';
        chars_.end_char = value;
        return outcome::name_ended;
    case BS:
    case DEL:
    case '#':
        chars_.erase_char = value;
        if (len_ > 0) {
            rubout();
            --len_;
        }
        return outcome::more;
    case CTRL_U:
    case '@':
        chars_.kill_char = value;
        for (; len_ > 0; --len_)
            rubout();
        return outcome::more;
    case CTRL_D:
        return outcome::end_session;
    default:
        // With -8 a value of 128 or more can get here; isprint follows the locale and might accept
        // it, so the range is tested first.
        if (value >= 128 || !std::isprint(value))
            return outcome::more;
        // One place is kept for the zero that ends the name. The test comes before the echo, so a
        // refused key is not shown.
        if (len_ >= room_ - 1)
            return outcome::overrun;
        echo_(&byte, 1);
        buffer_[len_++] = static_cast<char>(value);
        return outcome::more;
    }
}

void apply_upper_only(const line_options& options, typed_chars& chars, char* name)
{
    if (!options.has(OPT_DETECT_UPPER))
        return;
    chars.upper_only = is_upper_only(name);
    if (chars.upper_only)
        for (char* p = name; *p; ++p)
            *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

const char* read_login_name(const line_options& options, typed_chars& chars, termios& settings)
{
    chars = typed_chars{};
    ::sleep(1);
    ::tcflush(0, TCIFLUSH);
    name_buffer[0] = '\0';

    std::size_t len = 0;
    do {
        show_banner(settings, options);
        name_scanner scanner(options, chars, name_buffer, sizeof name_buffer, put);
        name_scanner::outcome step = name_scanner::outcome::more;
        while (step == name_scanner::outcome::more) {
            const unsigned char byte = read_byte(options);
            // Which keys are printable and which letters upper case.
            use_locale();
            step = scanner.feed(byte);
            switch (step) {
            case name_scanner::outcome::next_speed:
                return nullptr;
            case name_scanner::outcome::end_session:
                std::exit(0);
            case name_scanner::outcome::overrun:
                error(tr("%s: input overrun"), options.line);
            case name_scanner::outcome::more:
            case name_scanner::outcome::name_ended:
                break;
            }
        }
        len = scanner.length();
    } while (len == 0);

    apply_upper_only(options, chars, name_buffer);
    return name_buffer;
}

void cycle_speed(termios& settings, const line_options& options)
{
    speed_position = (speed_position + 1) % options.speed_count;
    speed_t speed = options.speeds[static_cast<std::size_t>(speed_position)];
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    (void)::tcsetattr(0, TCSANOW, &settings);
}

}  // namespace termline
