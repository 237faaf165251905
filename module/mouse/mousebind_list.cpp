// Order, labels and icons of the mouse binding list: mouse buttons first,
// then wheels, each under its own header.
#include <algorithm>
#include <cstdio>

#include "mousebind_dialog.h"
#include "row_value.h"

namespace zdm {

namespace {

// Labels are cut to what a 1024-byte buffer holds.
constexpr size_t label_size = 1024;

template <typename Record>
Record* nth(std::vector<RecordPtr<Record>>& list, const char* value, char letter)
{
    std::optional<size_t> i = parse_index(value, letter);
    return i && *i < list.size() ? list[*i].get() : nullptr;
}

std::string with_modifiers(const char* name, int modifiers)
{
    std::string mods = mousebind_modifiers_text(modifiers);
    char label[label_size];
    if (mods.empty())
        std::snprintf(label, sizeof label, "%s", name);
    else
        std::snprintf(label, sizeof label, "%s + %s", name, mods.c_str());
    return label;
}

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

BindingRef mousebind_lookup(mousebind_dialog_data* d, const char* value)
{
    return BindingRef{nth(d->mouse_bindings, value, 'm'), nth(d->wheel_bindings, value, 'w')};
}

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
    if ((a->z > 0) != (b->z > 0))
        return a->z > 0 ? -1 : 1;
    if (a->modifiers != b->modifiers)
        return a->modifiers < b->modifiers ? -1 : 1;
    return 0;
}

std::string mousebind_modifiers_text(int modifiers)
{
    static const struct {
        int bit;
        const char* name;
    } names[] = {
        {ZD_BINDING_MODIFIER_SHIFT, "SHIFT"},
        {ZD_BINDING_MODIFIER_CTRL, "CTRL"},
        {ZD_BINDING_MODIFIER_ALT, "ALT"},
        {ZD_BINDING_MODIFIER_WIN, "WIN"},
    };
    std::string s;
    for (const auto& n : names) {
        if (!(modifiers & n.bit))
            continue;
        if (!s.empty())
            s += " + ";
        s += n.name;
    }
    return s;
}

std::string mousebind_mouse_label(const mouse_binding* b)
{
    char name[label_size];
    switch (b->button) {
    case 1: std::snprintf(name, sizeof name, "Left Button"); break;
    case 2: std::snprintf(name, sizeof name, "Middle Button"); break;
    case 3: std::snprintf(name, sizeof name, "Right Button"); break;
    case 4: case 5: case 6: case 7: name[0] = '\0'; break;
    default: std::snprintf(name, sizeof name, "Extra Button (%d)", b->button); break;
    }
    return with_modifiers(name, b->modifiers);
}

std::string mousebind_wheel_label(const wheel_binding* b)
{
    char name[label_size];
    const char* way = b->z < 0 ? "Down" : "Up";
    if (b->direction == 0)
        std::snprintf(name, sizeof name, "Mouse Wheel %s", way);
    else
        std::snprintf(name, sizeof name, "Extra Wheel (%d) %s", b->direction, way);
    return with_modifiers(name, b->modifiers);
}

void mousebind_list_rebuild(mousebind_dialog_data* d)
{
    BindingDialog::Rows rows(*d);
    // Each row's icon is a new icon object, themed by the button or wheel.
    auto icon = [d](const char* name) {
        zd_widget* icon = zd_icon_add(d->canvas);
        zd_util_icon_theme_set(icon, name);
        return icon;
    };
    if (!d->mouse_bindings.empty()) {
        std::stable_sort(d->mouse_bindings.begin(), d->mouse_bindings.end(),
                         [](const MouseBindingPtr& a, const MouseBindingPtr& b) {
                             return mousebind_compare_mouse(a.get(), b.get()) < 0;
                         });
        rows.header("Mouse Buttons");
        for (size_t i = 0; i < d->mouse_bindings.size(); i++) {
            const mouse_binding* b = d->mouse_bindings[i].get();
            rows.binding(icon(button_icon(b->button)), mousebind_mouse_label(b).c_str(), 'm', i);
        }
    }
    if (!d->wheel_bindings.empty()) {
        std::stable_sort(d->wheel_bindings.begin(), d->wheel_bindings.end(),
                         [](const WheelBindingPtr& a, const WheelBindingPtr& b) {
                             return mousebind_compare_wheel(a.get(), b.get()) < 0;
                         });
        rows.header("Mouse Wheels");
        for (size_t i = 0; i < d->wheel_bindings.size(); i++)
            rows.binding(icon("preferences-desktop-mouse-wheel"), mousebind_wheel_label(d->wheel_bindings[i].get()).c_str(),
                         'w', i);
    }
}

}  // namespace zdm
