// The mouse bindings dialog: its data and the operations its parts share
// (the list, the capture and the defaults).
#pragma once

#include <string>
#include <vector>

#include "binding_dialog.h"

namespace zdm {

using MouseBinding = WorkingCopy<mouse_binding>;
using WheelBinding = WorkingCopy<wheel_binding>;

// The binding an "m%d" or "w%d" row value names: at most one is set.
struct BindingRef {
    mouse_binding* mouse = nullptr;
    wheel_binding* wheel = nullptr;
    bool exists() const { return mouse || wheel; }
};

// One radio per binding context, in the order the dialog keeps them.
constexpr int mousebind_context_count = 9;

struct mousebind_dialog_data : BindingDialog {
    explicit mousebind_dialog_data(zd_config_dialog* cfd);

    BindingFields lookup(const char* value) override;
    void rebuild() override { rebuild_following(nullptr, nullptr); }
    // Sorts both lists and refills the binding list; an index given into
    // either list moves with its binding.
    void rebuild_following(size_t* mouse_index, size_t* wheel_index);
    void erase(const char* value) override;
    void clear_bindings() override;
    // The default mouse and wheel bindings, in their table order.
    void append_defaults() override;
    void write_config(zd_config* config) override;
    void add_side_widgets(zd_widget* side) override;
    void context_update() override;
    BindingRef binding(const char* value);

    // Working copies, each list sorted by every rebuild.
    std::vector<MouseBinding> mouse_bindings;
    std::vector<WheelBinding> wheel_bindings;
    // Any, Border, Menu, Win List, Popup, Zone, Container, Manager, None.
    zd_widget* context_radios[mousebind_context_count] = {};
};

extern const CapturePrompt mousebind_capture;

int mousebind_compare_mouse(const mouse_binding* a, const mouse_binding* b);
int mousebind_compare_wheel(const wheel_binding* a, const wheel_binding* b);
// "SHIFT + CTRL + ALT + WIN" for the set bits, "" for none.
const std::string& mousebind_modifiers_text(int modifiers);
// "Left Button + ALT", "Extra Wheel (1) Down", " + CTRL" (button 4).
std::string mousebind_mouse_label(const mouse_binding* b);
std::string mousebind_wheel_label(const wheel_binding* b);

}  // namespace zdm
