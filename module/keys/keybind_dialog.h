// The key bindings dialog: its data and the operations its parts share
// (the list, the capture and the defaults).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "binding_dialog.h"
#include "records.h"

namespace zdm {

using KeyBindingPtr = RecordPtr<key_binding>;

struct keybind_dialog_data : BindingDialog {
    explicit keybind_dialog_data(zd_config_dialog* cfd);

    BindingFields lookup(const char* value) override;
    void rebuild() override;
    void start_capture() override;
    void erase(const char* value) override;
    void clear_bindings() override { key_bindings.clear(); }
    void append_defaults() override;
    void write_config(zd_config* config) override;

    std::vector<KeyBindingPtr> key_bindings;  // working copies, sorted by every rebuild
    std::optional<std::string> open_params;   // the opener's parameter string
};

// The binding a "k%d" row value names, or none.
key_binding* keybind_lookup(keybind_dialog_data* d, const char* value);

// Sorts the working copies and refills the binding list; returns the row
// of `target` (headers counted) or -1.
int keybind_list_rebuild(keybind_dialog_data* d, const key_binding* target);
int keybind_compare(const key_binding* a, const key_binding* b);
// "CTRL + ALT + X", "Escape", "<None>"; at most 255 characters.
std::string keybind_label(const key_binding* b);
// "Single key", "SHIFT", "CTRL + ALT"...; at most 255 characters.
std::string keybind_header(unsigned modifiers);

void keybind_capture_start(keybind_dialog_data* d);
int keybind_on_key_down(void* data, int type, void* event);
int keybind_on_pointer(void* data, int type, void* event);

// Appends the 48 default bindings in their table order.
void keybind_append_defaults(std::vector<KeyBindingPtr>& out);

}  // namespace zdm
