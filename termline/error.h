// The program-wide error exit: one line in the system log, a pause, status 1.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

namespace termline {

// Size of the buffer a message is built in; a message holds one byte less.
constexpr std::size_t error_buffer_size = 8192;

// The part of argv[0] after its last "/": the system-log identity of the
// program and the name in its usage text.
void set_program_name(const char* argv0);
const char* program_name();

// Builds a message from `format`: "%s" takes the next of `args` (nothing when
// none is left), "%m" the text of `errnum`; every other character, including
// any other "%" sequence, is copied. Insertions are cut to the room left, so
// the result holds at most error_buffer_size - 1 characters.
std::string format_message(const char* format, std::initializer_list<const char*> args, int errnum);

// Logs the message built from `format` with LOG_ERR under the program's name
// (LOG_PID, LOG_AUTHPRIV), sleeps 10 seconds and exits with status 1.
[[noreturn]] void error_with(const char* format, std::initializer_list<const char*> args);

inline const char* error_arg(const char* s)
{
    return s;
}
inline const char* error_arg(const std::string& s)
{
    return s.c_str();
}

template <typename... Args>
[[noreturn]] void error(const char* format, const Args&... args)
{
    error_with(format, {error_arg(args)...});
}

}  // namespace termline
