/*
 * Turns argv into a command_line record, starting from the defaults in line_options.
 * read_command_line lets getopt consume the options, then works out which of the two arguments
 * left is the speed list and gives it to parse_speed_list. That wraps add_speeds, which returns a
 * fault as a value, so the list logic can also run where an exit is unwanted. Bad syntax ends in
 * show_usage, a bad value in error.
 */
#include "options.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "error.h"
#include "initstring.h"
#include "messages.h"
#include "speed_table.h"

namespace termline {

namespace {

bool starts_with_digit(const char* s)
{
    return s[0] >= '0' && s[0] <= '9';
}

int read_timeout(const char* arg)
{
    // strtol sets errno only on failure, so an old ERANGE would refuse a good value. The range
    // check catches 99999999999 where long has 64 bits; where long is no wider than int, strtol
    // clamps it to INT_MAX and only ERANGE tells.
    errno = 0;
    long value = std::strtol(arg, nullptr, 10);
    // A value an alarm cannot hold is as bad as one that is not positive.
    if (value <= 0 || value > INT_MAX || errno == ERANGE)
        error(tr("bad timeout value: %s"), arg);
    return static_cast<int>(value);
}

}  // namespace

void show_usage()
{
    std::string text = format_message(
        tr("Usage: %s [-8hiLmUw] [-l login_program] [-t timeout] [-I initstring] [-H login_host] "
           "baud_rate,... line [termtype]\n"
           "or\t[-hiLmw] [-l login_program] [-t timeout] [-I initstring] [-H login_host] line "
           "baud_rate,... [termtype]\n"),
        {program_name()}, 0);
    std::fputs(text.c_str(), stderr);
    std::exit(1);
}

speed_list_fault add_speeds(const char* list, line_options& options, std::string& bad_field)
{
    std::string fields(list);
    std::size_t start = 0;
    // After the last field start is size + 1, which ends the loop: for "9600,2400" it goes 0, 5,
    // 10.
    while (start <= fields.size()) {
        std::size_t comma = fields.find(',', start);
        if (comma == std::string::npos)
            comma = fields.size();
        std::string field = fields.substr(start, comma - start);
        start = comma + 1;
        if (field.empty())
            continue;
        speed_t code = speed_code(field.c_str());
        // Stored before either check, so a tenth speed lands in the spare slot, index 9, and the
        // count of 10 is then refused. A bad field is counted too, with code 0.
        options.speeds[static_cast<std::size_t>(options.speed_count++)] = code;
        if (code == 0) {
            bad_field = field;
            return speed_list_fault::bad_speed;
        }
        if (options.speed_count > max_speeds)
            return speed_list_fault::too_many;
    }
    return speed_list_fault::none;
}

void parse_speed_list(const char* list, line_options& options)
{
    std::string field;
    switch (add_speeds(list, options, field)) {
    case speed_list_fault::bad_speed:
        // error ends the program, so no break is needed before the next case.
        error(tr("bad speed: %s"), field);
    case speed_list_fault::too_many:
        error(tr("too many alternate speeds"));
    case speed_list_fault::none:
        break;
    }
}

command_line read_command_line(int argc, char** argv)
{
    command_line cl;
    line_options& op = cl.options;
    opterr = 0;  // the usage text is the only message printed
    int c;
    while ((c = getopt(argc, argv, "8I:LH:f:hil:mt:wUn")) != -1) {
        switch (c) {
        case '8':
            op.eight_bit = true;
            break;
        case 'I':
            if (!decode_initstring(optarg, op.initstring))
                error(tr("can't malloc initstring"));
            op.flags |= OPT_INIT_STRING;
            break;
        case 'L':
            op.flags |= OPT_LOCAL_LINE;
            break;
        case 'H':
            cl.login_host = optarg;
            break;
        case 'f':
            op.issue_file = optarg;
            break;
        case 'h':
            op.flags |= OPT_HW_FLOW;
            break;
        case 'i':
            op.flags &= ~OPT_SHOW_ISSUE;
            break;
        case 'l':
            op.login_program = optarg;
            break;
        case 'm':
            op.flags |= OPT_DETECT_SPEED;
            break;
        case 't':
            op.timeout = read_timeout(optarg);
            break;
        case 'w':
            op.flags |= OPT_WAIT_NEWLINE;
            break;
        case 'U':
            op.flags |= OPT_DETECT_UPPER;
            break;
        case 'n':
            op.flags |= OPT_NO_NAME;
            break;
        // An unknown option and a missing argument both come back as '?' and end here.
        default:
            show_usage();
        }
    }
    if (argc - optind < 2)
        show_usage();
    const char* first = argv[optind];
    const char* second = argv[optind + 1];
    // Only the first character decides, so a list such as ",2400" has to come second.
    if (starts_with_digit(first)) {
        parse_speed_list(first, op);
        op.line = second;
    } else {
        op.line = first;
        parse_speed_list(second, op);
    }
    // Replaces a TERM already in the environment; arguments after the third are ignored.
    if (argc - optind > 2)
        setenv("TERM", argv[optind + 2], 1);
    return cl;
}

}  // namespace termline
