/*
 * Turns the raw line settings into those for the login program, from the options and what was
 * learnt while the name was typed. final_settings only edits the structure and touches no
 * terminal; set_final_modes calls it and then applies the result to descriptor 0.
 */
#include "final_modes.h"

#include "error.h"

namespace termline {

void final_settings(termios& settings, const line_options& options, const typed_chars& chars)
{
    settings.c_iflag |= IXON | IXOFF;
    settings.c_oflag |= OPOST;
    settings.c_lflag |= ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOKE;

    settings.c_cc[VINTR] = 3;   // ^C
    settings.c_cc[VQUIT] = 28;  /* ^\ */
    settings.c_cc[VEOF] = 4;    // ^D
    // On Linux a zero entry turns the special character off.
    settings.c_cc[VSWTC] = 0;
    settings.c_cc[VEOL] = 0;

    if (chars.end_char == CR) {
        settings.c_iflag |= ICRNL;
        settings.c_oflag |= ONLCR;
    }

    settings.c_cc[VERASE] = static_cast<cc_t>(chars.erase_char);
    settings.c_cc[VKILL] = static_cast<cc_t>(chars.kill_char);

    // The cases build on each other: odd alone sets PARODD, PARENB, input checking with stripping,
    // and CS7; even alone sets the same without PARODD; both together set only CS7.
    switch (chars.parity_seen) {
    case ODD_PARITY_SEEN:
        settings.c_cflag |= PARODD;
        [[fallthrough]];
    case EVEN_PARITY_SEEN:
        settings.c_cflag |= PARENB;
        settings.c_iflag |= INPCK | ISTRIP;
        [[fallthrough]];
    case ODD_PARITY_SEEN | EVEN_PARITY_SEEN:
        // Both parities seen: a 7-bit terminal sending no parity bit we can use.
        settings.c_cflag = (settings.c_cflag & ~CSIZE) | CS7;
        break;
    default:
        break;  // 8 data bits, no parity
    }

    if (chars.upper_only) {
        settings.c_iflag |= IUCLC;
        settings.c_lflag |= XCASE;
        settings.c_oflag |= OLCUC;
    }
    if (options.has(OPT_HW_FLOW))
        settings.c_cflag |= CRTSCTS;
}

void set_final_modes(termios& settings, const line_options& options, const typed_chars& chars)
{
    final_settings(settings, options, chars);
    if (::tcsetattr(0, TCSANOW, &settings) != 0)
        error("%s: tcsetattr: TCSANOW: %m", options.line);
}

}  // namespace termline
