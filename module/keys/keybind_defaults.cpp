// The built-in key bindings that "Restore Default Bindings" brings back.
#include "keybind_dialog.h"

namespace zdm {

namespace {

// Short names for the table below. The fixed unsigned type makes a combination such as ALT | SHIFT
// an unsigned value, matching the modifiers field.
enum : unsigned {
    SHIFT = ZD_BINDING_MODIFIER_SHIFT,
    CTRL = ZD_BINDING_MODIFIER_CTRL,
    ALT = ZD_BINDING_MODIFIER_ALT,
};

struct DefaultKey {
    const char* key;
    unsigned modifiers;
    const char* action;
    // Null where the action takes no parameters.
    const char* params;
};

// No pair of key and modifiers occurs twice, which new entries must keep to. The order here is not
// the order shown, since a rebuild sorts the copies. The desktop and screen numbers start at 0, so
// ALT + F1 passes "0" and ALT + F12 passes "11". The dialog test counts these entries and their
// modifier sets, so it changes with the table.
const DefaultKey defaults[] = {
    {"Left", ALT | SHIFT, "desk_flip_by", "-1 0"},
    {"Right", ALT | SHIFT, "desk_flip_by", "1 0"},
    {"Up", ALT | SHIFT, "desk_flip_by", "0 -1"},
    {"Down", ALT | SHIFT, "desk_flip_by", "0 1"},
    {"Up", CTRL | ALT, "window_raise", nullptr},
    {"Down", CTRL | ALT, "window_lower", nullptr},
    {"x", CTRL | ALT, "window_close", nullptr},
    {"k", CTRL | ALT, "window_kill", nullptr},
    {"w", CTRL | ALT, "window_menu", nullptr},
    {"s", CTRL | ALT, "window_sticky_toggle", nullptr},
    {"i", CTRL | ALT, "window_iconic_toggle", nullptr},
    {"f", CTRL | ALT, "window_maximized_toggle", nullptr},
    {"F10", SHIFT, "window_maximized_toggle", "default vertical"},
    {"F10", CTRL, "window_maximized_toggle", "default horizontal"},
    {"r", CTRL | ALT, "window_shaded_toggle", nullptr},
    {"Left", CTRL | ALT, "desk_linear_flip_by", "-1"},
    {"Right", CTRL | ALT, "desk_linear_flip_by", "1"},
    {"F1", ALT, "desk_linear_flip_to", "0"},
    {"F2", ALT, "desk_linear_flip_to", "1"},
    {"F3", ALT, "desk_linear_flip_to", "2"},
    {"F4", ALT, "desk_linear_flip_to", "3"},
    {"F5", ALT, "desk_linear_flip_to", "4"},
    {"F6", ALT, "desk_linear_flip_to", "5"},
    {"F7", ALT, "desk_linear_flip_to", "6"},
    {"F8", ALT, "desk_linear_flip_to", "7"},
    {"F9", ALT, "desk_linear_flip_to", "8"},
    {"F10", ALT, "desk_linear_flip_to", "9"},
    {"F11", ALT, "desk_linear_flip_to", "10"},
    {"F12", ALT, "desk_linear_flip_to", "11"},
    {"m", CTRL | ALT, "menu_show", "main"},
    {"a", CTRL | ALT, "menu_show", "favorites"},
    {"Menu", 0, "menu_show", "main"},
    {"Menu", CTRL, "menu_show", "clients"},
    {"Menu", ALT, "menu_show", "favorites"},
    {"Insert", CTRL | ALT, "exec", "Vexil"},
    {"Tab", ALT, "winlist", "next"},
    {"Tab", ALT | SHIFT, "winlist", "prev"},
    {"End", CTRL | ALT, "restart", nullptr},
    {"Delete", CTRL | ALT, "logout", nullptr},
    {"Escape", ALT, "everything", nullptr},
    {"l", CTRL | ALT, "desk_lock", nullptr},
    {"d", CTRL | ALT, "desk_deskshow_toggle", nullptr},
    {"Left", CTRL | SHIFT, "screen_send_by", "-1"},
    {"Right", CTRL | SHIFT, "screen_send_by", "1"},
    {"F1", CTRL | SHIFT, "screen_send_to", "0"},
    {"F2", CTRL | SHIFT, "screen_send_to", "1"},
    {"F3", CTRL | SHIFT, "screen_send_to", "2"},
    {"F4", CTRL | SHIFT, "screen_send_to", "3"},
};

}  // namespace

// Appends without clearing, so bindings already in key_bindings stay; replacing them takes a
// clear_bindings() first.
void keybind_dialog_data::append_defaults()
{
    for (const DefaultKey& k : defaults) {
        // The reference is used up before the next emplace_back, which may move the vector's
        // elements.
        key_binding& b = *key_bindings.emplace_back();
        // Tests see this context as 9. any_mod is not set here and is expected to read 0 once
        // applied.
        b.context = ZD_BINDING_CONTEXT_ANY;
        b.modifiers = k.modifiers;
        // Takes a shared-string reference for this copy, so the table's literals are never handed
        // to code that releases strings.
        b.key = zd_stringshare_add(k.key);
        b.action = zd_stringshare_add(k.action);
        b.params = zd_stringshare_add(k.params);
    }
}

}  // namespace zdm
