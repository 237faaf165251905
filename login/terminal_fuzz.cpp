// Fuzz target: the reader of the remote-login handshake (three strings,
// each ended by a zero byte, on standard input) and the line speed of its
// terminal type. The input is what the client sends; three zero bytes are
// added so that the handshake always ends. Checked beyond memory safety:
// each string is kept whole or cut to its room, the reader takes no byte
// past the third zero (what follows belongs to the session), the terminal
// type loses its "/speed" part, and the speed is one the handshake accepts,
// B9600 for anything else.
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "terminal.h"

namespace {

struct Speed {
    unsigned long bps;
    speed_t code;
};
const Speed accepted_speeds[] = {
    {50, B50},     {75, B75},     {110, B110},   {134, B134},     {150, B150},
    {200, B200},   {300, B300},   {600, B600},   {1200, B1200},   {1800, B1800},
    {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
};

// The rooms the login driver gives the strings.
constexpr size_t remote_room = 32;
constexpr size_t name_room = 32;
constexpr size_t term_room = 128;

[[noreturn]] void fail(const char* what, const std::string& got, const std::string& want)
{
    std::fprintf(stderr, "handshake: %s: got '%s', want '%s'\n", what, got.c_str(), want.c_str());
    std::abort();
}

int input_fd()
{
    static const int fd = memfd_create("handshake", MFD_CLOEXEC);
    return fd;
}

// One string as read from `text` at `pos`, cut to `room` - 1 characters.
std::string next_string(const std::string& text, size_t& pos, size_t room)
{
    const size_t end = text.find('\0', pos);
    std::string s = text.substr(pos, end - pos);
    pos = end + 1;
    return s.substr(0, room - 1);
}

// The code `speed_text` must give, or 0 when the text leaves any accepted
// speed possible (other number forms).
speed_t expected_code(const std::string& speed_text)
{
    if (speed_text.find_first_not_of(" \t\n\v\f\r+-0123456789abcdefABCDEFxX") != std::string::npos)
        return B9600;
    const bool plain = !speed_text.empty() && speed_text.size() <= 9 && speed_text[0] >= '1' &&
                       speed_text[0] <= '9' && speed_text.find_first_not_of("0123456789") == std::string::npos;
    if (!plain)
        return 0;
    const unsigned long bps = std::stoul(speed_text);
    for (const auto& s : accepted_speeds)
        if (s.bps == bps)
            return s.code;
    return B9600;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string sent = std::string(reinterpret_cast<const char*>(data), size) + std::string(3, '\0');
    const int fd = input_fd();
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, sent.data(), sent.size(), 0) != static_cast<ssize_t>(sent.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
    const int saved_stdin = ::dup(STDIN_FILENO);
    ::dup2(fd, STDIN_FILENO);

    // Buffers of exactly the room given, so that a write past it is caught.
    std::unique_ptr<char[]> remote(new char[remote_room]);
    std::unique_ptr<char[]> name(new char[name_room]);
    std::unique_ptr<char[]> term(new char[term_room]);
    read_nul_string(remote.get(), remote_room);
    read_nul_string(name.get(), name_room);
    read_nul_string(term.get(), term_room);
    const off_t consumed = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    ::dup2(saved_stdin, STDIN_FILENO);
    ::close(saved_stdin);

    size_t pos = 0;
    const std::string want_remote = next_string(sent, pos, remote_room);
    const std::string want_name = next_string(sent, pos, name_room);
    const std::string want_term = next_string(sent, pos, term_room);
    if (remote.get() != want_remote)
        fail("remote user", remote.get(), want_remote);
    if (name.get() != want_name)
        fail("local user", name.get(), want_name);
    if (term.get() != want_term)
        fail("terminal type", term.get(), want_term);
    if (consumed != static_cast<off_t>(pos))
        fail("bytes taken from the input", std::to_string(consumed), std::to_string(pos));

    const speed_t code = handshake_line_speed(term.get());
    const size_t slash = want_term.find('/');
    const std::string want_type = want_term.substr(0, slash);
    if (term.get() != want_type)
        fail("terminal type without its speed", term.get(), want_type);
    bool accepted = false;
    for (const auto& s : accepted_speeds)
        accepted = accepted || s.code == code;
    if (!accepted)
        fail("a line speed the handshake does not accept", std::to_string(code), "one of the table");
    const speed_t want_code = slash == std::string::npos ? B9600 : expected_code(want_term.substr(slash + 1));
    if (want_code != 0 && code != want_code)
        fail("line speed", std::to_string(code), std::to_string(want_code));
    return 0;
}
