// The emulated board: qemu-system-arm's "virt" machine with a Cortex-A15,
// the distribution's kernel and our RAM disk, three virtio disks (the root
// filesystem, an input disk and an output disk) and two lines: the first
// UART, joined to a socket the test drives, and a virtio console that
// carries the kernel's and the journal's messages into a file.
#pragma once

#include <string>

#include "process.h"
#include "serial_line_test_support.h"

namespace board {

struct MachineFiles {
    std::string kernel;
    std::string initrd;
    std::string root_image;   // used as a snapshot: the board's writes are dropped
    std::string input_disk;   // read by the board
    std::string output_disk;  // written by the board
    std::string work_dir;     // sockets, logs and the snapshot's overlay
};

class Machine {
public:
    // Starts the emulator and connects the serial line; false with `error`
    // set when either fails.
    bool start(const MachineFiles& files, std::string* error);

    SerialLine& line() { return line_; }
    // Waits for the board to power itself off.
    tk::ExitStatus wait_off(int timeout_ms);
    // Ends the emulator at once (a board that did not power off).
    void kill();
    bool running() { return emulator_.pid() > 0 && emulator_.running(); }

    // The end of the board's console (kernel and journal messages) and of
    // the emulator's own output, for failure messages.
    std::string console_tail(size_t bytes = 4000) const;
    std::string console_path() const { return files_.work_dir + "/console.log"; }

private:
    MachineFiles files_;
    tk::Process emulator_;
    SerialLine line_;
};

}  // namespace board
