// The capture of a new trigger, as every dialog of the module runs it: a
// borderless prompt over the settings dialog, an input-only window that
// holds the pointer and keyboard grab, and main-loop handlers that wait
// for the trigger.
#pragma once

#include <vector>

#include "zandle.h"

namespace zdm {

// What one dialog's capture shows, which handlers wait and how it holds
// the input.
struct CapturePrompt {
    const char* dialog_class;  // "_keybind_getkey_dialog", ...
    const char* title;         // translated when shown
    const char* icon;
    const char* text;  // translated when shown
    struct {
        int type;
        zd_event_cb func;  // none ends the table
        bool with_data;    // the handler gets the dialog's data, else none
    } handlers[5];
    bool whole_screen;  // the window covers the manager's screen; else it is 1x1
    bool freezes_hardware_events;  // the shell's own handling waits meanwhile
    bool prompt_goes_first;  // ending deletes the prompt before the grab and window
};

class Capture {
public:
    explicit Capture(const CapturePrompt& prompt) : spec_(prompt) {}
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // The prompt, not the window, tells: a capture whose window could not
    // be made still runs and must not be started twice.
    bool running() const { return prompt_ != nullptr; }
    zd_xwin window() const { return window_; }

    // Shows the prompt, transient for `owner`'s window, takes the grab and
    // adds the handlers in order. Nothing starts when no prompt can be made.
    void start(zd_config_dialog* owner, void* data);
    // Deletes the handlers, the prompt, the grab and the window (in the
    // prompt's order) and thaws what the start froze. Nothing happens when
    // no capture runs.
    void end();

private:
    void release_window();

    const CapturePrompt& spec_;
    zd_dialog* prompt_ = nullptr;
    zd_xwin window_ = 0;
    std::vector<zd_event_handler*> handlers_;
};

}  // namespace zdm
