// The key bindings dialog: its data and the operations its parts share
// (the list, the capture and the defaults).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "binding_dialog.h"

namespace zdm {

using KeyBinding = WorkingCopy<key_binding>;

struct keybind_dialog_data : BindingDialog {
    explicit keybind_dialog_data(zd_config_dialog* cfd);

    BindingFields lookup(const char* value) override;
    void rebuild() override;
    void erase(const char* value) override;
    void clear_bindings() override { key_bindings.clear(); }
    // The 48 default bindings, in their table order.
    void append_defaults() override;
    void write_config(zd_config* config) override;
    // The working copy a "k%d" row value names, or none.
    key_binding* binding(const char* value);

    std::vector<KeyBinding> key_bindings;  // working copies, sorted by every rebuild
    std::optional<std::string> open_params;   // the opener's parameter string
};

extern const CapturePrompt keybind_capture;

// "CTRL + ALT + X", "Escape", "<None>"; at most 255 characters.
std::string keybind_label(const key_binding* b);

}  // namespace zdm
