// Joins the caller's own terminal to the device's pty line: the caller's
// side is raw for the whole run (every key goes to the device as typed) and
// is restored however the run ends.
#pragma once

#include <termios.h>

#include "process.h"

namespace console {

// Raw mode on a terminal for the life of the object.
class RawTerminal {
public:
    explicit RawTerminal(int fd);
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;
    ~RawTerminal();
    bool active() const { return active_; }

private:
    int fd_;
    bool active_ = false;
    termios saved_{};
};

// The key that ends the console at once (^]).
constexpr char escape_key = 0x1d;

// Copies the caller's keys (descriptor 0) to the pty master and the line's
// output to descriptor 1 until `session` ends or the escape key is typed;
// keeps the line's window size equal to the caller's. Returns the session's
// exit status, or a timed-out status when the escape key ended it.
tk::ExitStatus bridge(int master, tk::Process& session);

}  // namespace console
