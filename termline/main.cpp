// termline: prepares one terminal line for a login and hands the name that
// is typed there to the login program.
#include <unistd.h>

#include <cstring>
#include <vector>

#include "error.h"
#include "final_modes.h"
#include "line_setup.h"
#include "login_record.h"
#include "messages.h"
#include "name_reader.h"
#include "options.h"
#include "speed_detect.h"

using namespace termline;

namespace {

// Discards what the line sends until a CR or LF (in the low seven bits)
// arrives, or a read brings no single byte.
void wait_for_newline()
{
    unsigned char byte;
    while (::read(0, &byte, 1) == 1) {
        int c = byte & 0x7f;
        if (c == CR || c == LF)
            return;
    }
}

[[noreturn]] void start_login(const line_options& options, const char* name)
{
    std::vector<char*> args;
    args.push_back(const_cast<char*>(options.login_program.c_str()));
    args.push_back(const_cast<char*>("--"));
    if (name)
        args.push_back(const_cast<char*>(name));
    args.push_back(nullptr);
    ::execv(options.login_program.c_str(), args.data());
    error(tr("%s: can't exec %s: %m"), options.line, options.login_program);
}

}  // namespace

int main(int argc, char** argv)
{
    // The locale itself is taken when a message or the first key of a name
    // needs it (use_locale).
    bind_messages();
    set_program_name(argc > 0 ? argv[0] : nullptr);

    command_line cl = read_command_line(argc, argv);
    const line_options& options = cl.options;

    (void)::setsid();
    record_login_line(options.line, cl.login_host);

    termios settings;
    open_line(options.line, settings);
    (void)::tcsetpgrp(0, ::getpid());
    init_line_modes(settings, options.speeds[0], options);

    if (options.has(OPT_INIT_STRING))
        (void)!::write(1, options.initstring.data(), options.initstring.size());
    if (options.has(OPT_DETECT_SPEED))
        detect_reported_speed(settings);
    if (options.timeout > 0)
        ::alarm(static_cast<unsigned>(options.timeout));
    if (options.has(OPT_WAIT_NEWLINE))
        wait_for_newline();

    typed_chars chars;
    const char* name = nullptr;
    if (!options.has(OPT_NO_NAME))
        while (!(name = read_login_name(options, chars, settings)))
            cycle_speed(settings, options);

    if (options.timeout > 0)
        ::alarm(0);
    set_final_modes(settings, options, chars);
    (void)!::write(1, "\n", 1);
    start_login(options, name);
}
