// The mouse bindings dialog: its data and the operations its parts share
// (the list, the capture and the defaults).
#pragma once

#include <string>
#include <vector>

#include "entry_text.h"
#include "records.h"
#include "shared_string.h"
#include "zandle.h"

namespace zdm {

using MouseBindingPtr = RecordPtr<mouse_binding>;
using WheelBindingPtr = RecordPtr<wheel_binding>;

// One radio per binding context, in the order the dialog keeps them.
constexpr int mousebind_context_count = 9;

struct mousebind_dialog_data {
    zd_config_dialog* cfd = nullptr;
    zd_canvas* canvas = nullptr;
    // Working copies, each list sorted by every rebuild.
    std::vector<MouseBindingPtr> mouse_bindings;
    std::vector<WheelBindingPtr> wheel_bindings;
    SharedString binding_value;  // written by the binding list
    SharedString action_value;   // written by the action list
    EntryText params_text;       // kept by the parameters entry
    int context = ZD_BINDING_CONTEXT_ANY;  // kept by the context radios
    SharedString current;        // row value of the current binding
    bool adding = false;         // the next capture adds rather than changes
    zd_dialog* capture_dialog = nullptr;
    zd_xwin capture_window = 0;  // non-zero exactly while a capture runs
    std::vector<zd_event_handler*> capture_handlers;
    zd_widget* binding_list = nullptr;
    zd_widget* action_list = nullptr;
    zd_widget* params_entry = nullptr;
    zd_widget* delete_button = nullptr;
    zd_widget* modify_button = nullptr;
    zd_widget* delete_all_button = nullptr;
    // Any, Border, Menu, Win List, Popup, Zone, Container, Manager, None.
    zd_widget* context_radios[mousebind_context_count] = {};
};

// The binding an "m%d" or "w%d" row value names: at most one is set.
struct BindingRef {
    mouse_binding* mouse = nullptr;
    wheel_binding* wheel = nullptr;
    bool exists() const { return mouse || wheel; }
    int* context() const { return mouse ? &mouse->context : wheel ? &wheel->context : nullptr; }
    const char** action() const { return mouse ? &mouse->action : &wheel->action; }
    const char** params() const { return mouse ? &mouse->params : &wheel->params; }
};
BindingRef mousebind_lookup(mousebind_dialog_data* d, const char* value);

int mousebind_compare_mouse(const mouse_binding* a, const mouse_binding* b);
int mousebind_compare_wheel(const wheel_binding* a, const wheel_binding* b);
// "SHIFT + CTRL + ALT + WIN" for the set bits, "" for none.
std::string mousebind_modifiers_text(int modifiers);
// "Left Button + ALT", "Extra Wheel (1) Down", " + CTRL" (button 4).
std::string mousebind_mouse_label(const mouse_binding* b);
std::string mousebind_wheel_label(const wheel_binding* b);

// Sorts both working lists and refills the binding list.
void mousebind_list_rebuild(mousebind_dialog_data* d);
void mousebind_commit_current(mousebind_dialog_data* d);
void mousebind_context_update(mousebind_dialog_data* d);
void mousebind_buttons_update(mousebind_dialog_data* d);
void mousebind_binding_selected(void* data);
void mousebind_params_update(void* data);
// Empties and disables the parameters entry.
void mousebind_params_clear(mousebind_dialog_data* d);

void mousebind_capture_start(mousebind_dialog_data* d);
void mousebind_capture_end(mousebind_dialog_data* d);
int mousebind_on_key_down(void* data, int type, void* event);
int mousebind_on_button_down(void* data, int type, void* event);
int mousebind_on_wheel(void* data, int type, void* event);

// The handler of "Restore Default Bindings".
void mousebind_restore_defaults(void* data, void* unused);

}  // namespace zdm
