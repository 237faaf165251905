// Order, labels and icons of the mouse binding list: mouse buttons first,
// then wheels, each under its own header.
#include <array>

#include "mousebind_dialog.h"

namespace zdm {

namespace {

// Labels are cut to what a 1024-byte buffer holds.
constexpr size_t label_size = 1024;

// The label is taken by value and extended in place. Without modifiers nothing is added, and an
// empty name still gets the separator, so button 4 with CTRL reads " + CTRL".
std::string with_modifiers(std::string label, int modifiers)
{
    const std::string& mods = mousebind_modifiers_text(modifiers);
    if (!mods.empty())
        label.append(" + ").append(mods);
    // Cuts to 1023 bytes, leaving one of the 1024 for a terminator.
    if (label.size() >= label_size)
        label.resize(label_size - 1);
    return label;
}

// Button 0 and everything from 4 up share the extra icon, so each value has one.
const char* button_icon(unsigned char button)
{
    switch (button) {
    case 1: return "preferences-desktop-mouse-left";
    case 2: return "preferences-desktop-mouse-middle";
    case 3: return "preferences-desktop-mouse-right";
    default: return "preferences-desktop-mouse-extra";
    }
}

}  // namespace

// Orders by button, then by the number of the modifier mask: Left (0), Left + ALT (4), Middle.
// Context, action and parameters don't count, so bindings that differ only in those compare equal.
int mousebind_compare_mouse(const mouse_binding* a, const mouse_binding* b)
{
    if (a->button != b->button)
        return a->button < b->button ? -1 : 1;
    if (a->modifiers != b->modifiers)
        return a->modifiers < b->modifiers ? -1 : 1;
    return 0;
}

// Up before Down for one wheel; a step of 0 is neither and equals both.
int mousebind_compare_wheel(const wheel_binding* a, const wheel_binding* b)
{
    if (a->direction != b->direction)
        return a->direction < b->direction ? -1 : 1;
    if (a->z == 0 || b->z == 0)
        return 0;
    // Only the sign counts, so steps of 1 and 3 on one wheel are both Up and go on to the
    // modifiers.
    if ((a->z > 0) != (b->z > 0))
        return a->z > 0 ? -1 : 1;
    if (a->modifiers != b->modifiers)
        return a->modifiers < b->modifiers ? -1 : 1;
    return 0;
}

// The reference points into a static table, so it stays valid after the call.
const std::string& mousebind_modifiers_text(int modifiers)
{
    // Untranslated: the sixteen texts are made once.
    static const auto texts = [] {
        static const ModifierName names[4] = {
            {ZD_BINDING_MODIFIER_SHIFT, "SHIFT"},
            {ZD_BINDING_MODIFIER_CTRL, "CTRL"},
            {ZD_BINDING_MODIFIER_ALT, "ALT"},
            {ZD_BINDING_MODIFIER_WIN, "WIN"},
        };
        std::array<std::string, 16> t;
        // The index is the modifier mask itself, so t[4] is "ALT" and t[0] is empty.
        for (unsigned m = 0; m < t.size(); m++)
            t[m] = modifier_text(m, names, false);
        return t;
    }();
    // The mask keeps the index within 0 to 15 whatever the input; bits above the fourth are
    // ignored, so 20 reads as 4.
    return texts[static_cast<unsigned>(modifiers) & 15];
}

std::string mousebind_mouse_label(const mouse_binding* b)
{
    static const char* const named[] = {"Left Button", "Middle Button", "Right Button"};
    std::string name;
    // Button 2 takes named[1]. Buttons 4 to 7 pass both tests and keep the empty name, while 0 and
    // 8 upwards are shown by number.
    if (b->button >= 1 && b->button <= 3)
        name = named[b->button - 1];
    else if (b->button < 4 || b->button > 7)  // 4 to 7 have no name
        name = "Extra Button (" + std::to_string(b->button) + ")";
    return with_modifiers(name, b->modifiers);
}

std::string mousebind_wheel_label(const wheel_binding* b)
{
    // Wheel 0 goes unnumbered, and a step of 0 is labelled Up because only a negative one is Down.
    std::string name = b->direction == 0 ? "Mouse Wheel" : "Extra Wheel (" + std::to_string(b->direction) + ")";
    return with_modifiers(name + (b->z < 0 ? " Down" : " Up"), b->modifiers);
}

// Both lists must be sorted before any row is made, since a row's value refers to a position in
// its list.
void mousebind_dialog_data::rebuild_following(size_t* mouse_index, size_t* wheel_index)
{
    // The whole record serves as its own sort key, and the second lambda adapts references to the
    // pointer-based comparison.
    sort_records(mouse_bindings, [](const mouse_binding& b) { return b; },
                 [](const mouse_binding& a, const mouse_binding& b) { return mousebind_compare_mouse(&a, &b); },
                 mouse_index);
    sort_records(wheel_bindings, [](const wheel_binding& b) { return b; },
                 [](const wheel_binding& a, const wheel_binding& b) { return mousebind_compare_wheel(&a, &b); },
                 wheel_index);
    Rows rows(*this);
    // Each row's icon is a new icon object, themed by the button or wheel.
    auto icon = [this](const char* name) {
        zd_widget* w = zd_icon_add(canvas);
        zd_util_icon_theme_set(w, name);
        return w;
    };
    // An empty list gets no header, so deleting the last binding leaves no rows at all.
    if (!mouse_bindings.empty())
        rows.header("Mouse Buttons");
    // The letter has to be the one binding() parses for this list; with 'w' a mouse row would
    // resolve to a wheel binding.
    for (const MouseBinding& b : mouse_bindings)
        rows.binding(icon(button_icon(b->button)), mousebind_mouse_label(b.get()).c_str(), 'm');
    if (!wheel_bindings.empty())
        rows.header("Mouse Wheels");
    for (const WheelBinding& b : wheel_bindings)
        rows.binding(icon("preferences-desktop-mouse-wheel"), mousebind_wheel_label(b.get()).c_str(), 'w');
}

}  // namespace zdm
