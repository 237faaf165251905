// The built-in mouse and wheel bindings that "Restore Default Bindings"
// brings back: window handling with Alt on the frames, the menus on the
// desktop, and flipping desktops with Alt and a wheel.
#include "mousebind_dialog.h"

namespace zdm {

namespace {

constexpr int ALT = ZD_BINDING_MODIFIER_ALT;
constexpr int BORDER = ZD_BINDING_CONTEXT_BORDER;
constexpr int ZONE = ZD_BINDING_CONTEXT_ZONE;
constexpr int CONTAINER = ZD_BINDING_CONTEXT_CONTAINER;

// One mouse default as plain numbers and string literals. params is null for the three window
// actions, which take no parameters here.
struct DefaultButton {
    int context;
    unsigned char button;
    int modifiers;
    const char* action;
    const char* params;
};

const DefaultButton default_buttons[] = {
    {BORDER, 1, ALT, "window_move", nullptr},
    {BORDER, 2, ALT, "window_resize", nullptr},
    {BORDER, 3, ALT, "window_menu", nullptr},
    {ZONE, 1, 0, "menu_show", "main"},
    {ZONE, 2, 0, "menu_show", "clients"},
    {ZONE, 3, 0, "menu_show", "favorites"},
};

struct DefaultWheel {
    int context;
    int direction;
    int z;
    int modifiers;
    const char* action;
    const char* params;
};

// A z of -1 is labelled Down and flips by "-1", while 1 is Up and flips by "1", on wheels 0 and 1
// alike. The list's comparison ignores the context, so each CONTAINER row ties with the BORDER row
// four places later; the restore test expects CONTAINER first.
const DefaultWheel default_wheels[] = {
    {CONTAINER, 0, -1, ALT, "desk_linear_flip_by", "-1"},
    {CONTAINER, 1, -1, ALT, "desk_linear_flip_by", "-1"},
    {CONTAINER, 0, 1, ALT, "desk_linear_flip_by", "1"},
    {CONTAINER, 1, 1, ALT, "desk_linear_flip_by", "1"},
    {BORDER, 0, -1, ALT, "desk_linear_flip_by", "-1"},
    {BORDER, 1, -1, ALT, "desk_linear_flip_by", "-1"},
    {BORDER, 0, 1, ALT, "desk_linear_flip_by", "1"},
    {BORDER, 1, 1, ALT, "desk_linear_flip_by", "1"},
};

}  // namespace

// Only adds to the two working lists. It neither empties nor sorts them, so old bindings must be
// cleared beforehand and the rows rebuilt afterwards.
void mousebind_dialog_data::append_defaults()
{
    for (const DefaultButton& m : default_buttons) {
        mouse_binding& b = *mouse_bindings.emplace_back();
        b.context = m.context;
        b.button = m.button;
        b.modifiers = m.modifiers;
        // The working copy gets shared strings instead of pointers into the table.
        b.action = zd_stringshare_add(m.action);
        b.params = zd_stringshare_add(m.params);
    }
    for (const DefaultWheel& w : default_wheels) {
        wheel_binding& b = *wheel_bindings.emplace_back();
        b.context = w.context;
        b.direction = w.direction;
        b.z = w.z;
        b.modifiers = w.modifiers;
        b.action = zd_stringshare_add(w.action);
        b.params = zd_stringshare_add(w.params);
    }
}

}  // namespace zdm
