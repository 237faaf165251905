// The key bindings dialog: its data and the operations its parts share
// (the list, the capture and the defaults).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "entry_text.h"
#include "records.h"
#include "shared_string.h"
#include "zandle.h"

namespace zdm {

using KeyBindingPtr = RecordPtr<key_binding>;

struct keybind_dialog_data {
    zd_canvas* canvas = nullptr;
    std::vector<KeyBindingPtr> key_bindings;  // working copies, sorted by every rebuild
    SharedString binding_value;               // written by the binding list
    SharedString action_value;                // written by the action list
    SharedString current;                     // row value of the current binding
    EntryText params_text;                    // kept by the parameters entry
    bool adding = false;
    zd_dialog* capture_dialog = nullptr;
    zd_xwin capture_window = 0;  // non-zero exactly while a capture runs
    std::vector<zd_event_handler*> capture_handlers;
    zd_widget* add_button = nullptr;
    zd_widget* modify_button = nullptr;
    zd_widget* delete_button = nullptr;
    zd_widget* delete_all_button = nullptr;
    zd_widget* binding_list = nullptr;
    zd_widget* action_list = nullptr;
    zd_widget* params_entry = nullptr;
    std::optional<std::string> open_params;  // the opener's parameter string
    zd_config_dialog* cfd = nullptr;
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

void keybind_buttons_update(keybind_dialog_data* d);
void keybind_commit_current(keybind_dialog_data* d);
void keybind_params_update(void* data);
void keybind_binding_selected(void* data);
void keybind_clear_params(keybind_dialog_data* d);

void keybind_capture_start(keybind_dialog_data* d);
void keybind_capture_end(keybind_dialog_data* d);
int keybind_on_key_down(void* data, int type, void* event);
int keybind_on_pointer(void* data, int type, void* event);

// Appends the 48 default bindings in their table order.
void keybind_append_defaults(std::vector<KeyBindingPtr>& out);

}  // namespace zdm
