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

void rubout(int parity_seen)
{
    put(rubout_sequences[parity_seen], sizeof rubout_sequences[parity_seen]);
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

const char* read_login_name(const line_options& options, typed_chars& chars, termios& settings)
{
    chars = typed_chars{};
    ::sleep(1);
    ::tcflush(0, TCIFLUSH);
    name_buffer[0] = '\0';

    std::size_t len = 0;
    do {
        show_banner(settings, options);
        len = 0;
        chars.end_char = 0;
        while (chars.end_char == 0) {
            unsigned char byte = read_byte(options);
            if (byte == 0 && options.speed_count > 1)
                return nullptr;

            int value = byte;
            if (!options.eight_bit && (byte & 0x80)) {
                chars.parity_seen |= parity_of(byte);
                value = byte & 0x7f;
            }

            switch (value) {
            case CR:
            case LF:
                name_buffer[len] = '\0';
                chars.end_char = value;
                break;
            case BS:
            case DEL:
            case '#':
                chars.erase_char = value;
                if (len > 0) {
                    rubout(chars.parity_seen);
                    --len;
                }
                break;
            case CTRL_U:
            case '@':
                chars.kill_char = value;
                for (; len > 0; --len)
                    rubout(chars.parity_seen);
                break;
            case CTRL_D:
                std::exit(0);
            default:
                if (value >= 128 || !std::isprint(value))
                    break;
                if (len >= name_buffer_size - 1)
                    error(tr("%s: input overrun"), options.line);
                put(&byte, 1);
                name_buffer[len++] = static_cast<char>(value);
            }
        }
    } while (len == 0);

    if (options.has(OPT_DETECT_UPPER)) {
        chars.upper_only = is_upper_only(name_buffer);
        if (chars.upper_only)
            for (char* p = name_buffer; *p; ++p)
                *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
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
