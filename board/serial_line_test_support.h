// The host end of the board's serial line: a stream socket that the
// emulator joins to the board's first UART. Everything read is kept (and
// copied to a log file) so a test can wait for text and show the line's
// transcript when something goes wrong.
#pragma once

#include <string>

#include "fd.h"

namespace board {

class SerialLine {
public:
    // Connects to the emulator's socket, waiting up to `timeout_ms` for it
    // to appear. Every byte read is also appended to `log_path`.
    bool connect(const std::string& socket_path, const std::string& log_path, int timeout_ms);

    // Reads until `text` has appeared since the last successful expect; the
    // text before it is stored in `before` when given.
    bool expect(const std::string& text, int timeout_ms, std::string* before = nullptr);
    bool send(const std::string& bytes);

    const std::string& transcript() const { return transcript_; }
    // The last `bytes` of the transcript, for failure messages.
    std::string tail(size_t bytes = 2000) const;

private:
    bool read_some(int timeout_ms);

    tk::Fd socket_;
    tk::Fd log_;
    std::string transcript_;
    size_t consumed_ = 0;
};

}  // namespace board
