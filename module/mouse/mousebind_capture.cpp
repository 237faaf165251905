// Capturing a mouse button or wheel turn for the mouse bindings dialog: a
// borderless prompt, an input-only window over the whole screen that holds
// the pointer and keyboard grab, and main-loop handlers that wait for one
// button press or wheel turn (or Escape).
#include <algorithm>
#include <cstring>
#include <utility>

#include "mousebind_dialog.h"

namespace zdm {

namespace {

constexpr unsigned modifier_bits = ZD_BINDING_MODIFIER_SHIFT | ZD_BINDING_MODIFIER_CTRL |
                                   ZD_BINDING_MODIFIER_ALT | ZD_BINDING_MODIFIER_WIN;

// Only the four binding modifiers of an event's mask reach a binding.
int binding_modifiers(unsigned mask)
{
    return static_cast<int>(mask & modifier_bits);
}

template <typename Record>
size_t position_of(const std::vector<RecordPtr<Record>>& list, const Record* b)
{
    auto it = std::find_if(list.begin(), list.end(), [b](const RecordPtr<Record>& p) { return p.get() == b; });
    return static_cast<size_t>(it - list.begin());
}

// Moves a binding's action and parameters to another record, so the
// binding keeps what it runs when it changes kind.
template <typename From, typename To>
void hand_over(From& from, To& to)
{
    to.context = from.context;
    to.action = std::exchange(from.action, nullptr);
    to.params = std::exchange(from.params, nullptr);
}

template <typename Record>
void drop(std::vector<RecordPtr<Record>>& list, const Record* b)
{
    std::erase_if(list, [b](const RecordPtr<Record>& p) { return p.get() == b; });
}

// After a capture changed the lists: rebuilds them and makes the captured
// binding current through its row. A binding that was added has no action
// yet, so the action side is emptied.
void show_captured(mousebind_dialog_data* d, int row_after_rebuild)
{
    d->current.reset();
    zd_widget_ilist_selected_set(d->binding_list, row_after_rebuild);
    if (d->adding) {
        zd_widget_ilist_unselect(d->action_list);
        d->action_value = SharedString("");
        d->params_clear();
    }
    d->buttons_update();
}

// The binding a button press gives: a new one, the current mouse binding
// with its new trigger, or the current wheel binding turned into a mouse
// binding. None when a change has no current binding to change.
mouse_binding* captured_button(mousebind_dialog_data* d, int modifiers, unsigned char button)
{
    BindingRef current;
    if (!d->adding) {
        current = mousebind_lookup(d, d->current.get());
        if (!current.exists())
            return nullptr;
        if (current.mouse) {
            current.mouse->modifiers = modifiers;
            current.mouse->button = button;
            return current.mouse;
        }
    }
    MouseBindingPtr b = new_record<mouse_binding>();
    if (!b)
        return nullptr;
    b->context = ZD_BINDING_CONTEXT_ANY;
    b->modifiers = modifiers;
    b->button = button;
    if (current.wheel) {
        hand_over(*current.wheel, *b);
        drop(d->wheel_bindings, current.wheel);
    }
    d->mouse_bindings.push_back(std::move(b));
    return d->mouse_bindings.back().get();
}

wheel_binding* captured_wheel(mousebind_dialog_data* d, int modifiers, int direction, int z)
{
    BindingRef current;
    if (!d->adding) {
        current = mousebind_lookup(d, d->current.get());
        if (!current.exists())
            return nullptr;
        if (current.wheel) {
            current.wheel->direction = direction;
            current.wheel->z = z;
            current.wheel->modifiers = modifiers;
            return current.wheel;
        }
    }
    WheelBindingPtr b = new_record<wheel_binding>();
    if (!b)
        return nullptr;
    b->context = ZD_BINDING_CONTEXT_ANY;
    b->direction = direction;
    b->z = z;
    b->modifiers = modifiers;
    if (current.mouse) {
        hand_over(*current.mouse, *b);
        drop(d->mouse_bindings, current.mouse);
    }
    d->wheel_bindings.push_back(std::move(b));
    return d->wheel_bindings.back().get();
}

}  // namespace

void mousebind_capture_start(mousebind_dialog_data* d)
{
    d->capture.start(d->cfd, {{ZD_EVENT_KEY_DOWN, mousebind_on_key_down, d},
                              {ZD_EVENT_MOUSE_BUTTON_DOWN, mousebind_on_button_down, d},
                              {ZD_EVENT_MOUSE_WHEEL, mousebind_on_wheel, d}});
}

int mousebind_on_key_down(void* data, int, void* event)
{
    auto* d = static_cast<mousebind_dialog_data*>(data);
    auto* ev = static_cast<const zd_event_key*>(event);
    if (ev->window == d->capture.window() && ev->keyname && std::strcmp(ev->keyname, "Escape") == 0 &&
        !(ev->modifiers & modifier_bits))
        d->capture.end();
    return 1;
}

int mousebind_on_button_down(void* data, int, void* event)
{
    auto* d = static_cast<mousebind_dialog_data*>(data);
    auto* ev = static_cast<const zd_event_mouse_button*>(event);
    if (ev->window != d->capture.window())
        return 1;
    const mouse_binding* b =
        captured_button(d, binding_modifiers(ev->modifiers), static_cast<unsigned char>(ev->buttons));
    if (b) {
        mousebind_list_rebuild(d);
        // The row after the "Mouse Buttons" header.
        show_captured(d, static_cast<int>(position_of(d->mouse_bindings, b)) + 1);
    }
    d->capture.end();
    return 1;
}

int mousebind_on_wheel(void* data, int, void* event)
{
    auto* d = static_cast<mousebind_dialog_data*>(data);
    auto* ev = static_cast<const zd_event_mouse_wheel*>(event);
    if (ev->window != d->capture.window())
        return 1;
    const wheel_binding* b = captured_wheel(d, binding_modifiers(ev->modifiers), ev->direction, ev->z);
    if (b) {
        mousebind_list_rebuild(d);
        // Past the "Mouse Buttons" header and its rows, if any, and the
        // "Mouse Wheels" header.
        int before = d->mouse_bindings.empty() ? 1 : static_cast<int>(d->mouse_bindings.size()) + 2;
        show_captured(d, static_cast<int>(position_of(d->wheel_bindings, b)) + before);
    }
    d->capture.end();
    return 1;
}

}  // namespace zdm
