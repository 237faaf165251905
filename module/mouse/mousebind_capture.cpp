// Capturing a mouse button or wheel turn for the mouse bindings dialog: a
// borderless prompt, an input-only window over the whole screen that holds
// the pointer and keyboard grab, and main-loop handlers that wait for one
// button press or wheel turn (or Escape).
#include <cstring>
#include <optional>
#include <utility>

#include "mousebind_dialog.h"

namespace zdm {

namespace {

constexpr unsigned modifier_bits = ZD_BINDING_MODIFIER_SHIFT | ZD_BINDING_MODIFIER_CTRL |
                                   ZD_BINDING_MODIFIER_ALT | ZD_BINDING_MODIFIER_WIN;

mousebind_dialog_data* data_of(void* data)
{
    return static_cast<mousebind_dialog_data*>(static_cast<BindingDialog*>(data));
}

// The index of the binding a press or turn gives in `list`, `trigger`
// setting its new trigger: when adding, a new binding; when changing, the
// current binding if it is of the list's kind, or else a new one that
// takes over the current binding's context, action and parameters while
// the current one goes. None when a change has no current binding.
template <typename Record, typename Other, typename Trigger>
std::optional<size_t> captured(mousebind_dialog_data* d, std::vector<WorkingCopy<Record>>& list, Record* same,
                               std::vector<WorkingCopy<Other>>& others, Other* other, Trigger trigger)
{
    if (same) {
        trigger(*same);
        return index_of(list, same);
    }
    if (!d->adding && !other)
        return std::nullopt;
    Record& b = *list.emplace_back();
    b.context = ZD_BINDING_CONTEXT_ANY;
    trigger(b);
    if (other) {
        b.context = other->context;
        b.action = std::exchange(other->action, nullptr);
        b.params = std::exchange(other->params, nullptr);
        others.erase(others.begin() + index_of(others, other));
    }
    return list.size() - 1;
}

// The captured binding becomes current through its row of the rebuilt
// list. A binding that was added has no action yet, so the action side is
// emptied.
void show_captured(mousebind_dialog_data* d, char letter, size_t index)
{
    d->rebuild_following(letter == 'm' ? &index : nullptr, letter == 'w' ? &index : nullptr);
    d->current.reset();
    zd_widget_ilist_selected_set(d->binding_list, d->row_of(letter, index));
    if (d->adding) {
        zd_widget_ilist_unselect(d->action_list);
        d->action_value = SharedString("");
        d->params_clear();
    }
    d->buttons_update();
}

// The binding changed by a capture; none when adding.
BindingRef changed(mousebind_dialog_data* d)
{
    return d->adding ? BindingRef{} : d->binding(d->current.get());
}

int mousebind_on_key_down(void* data, int, void* event)
{
    mousebind_dialog_data* d = data_of(data);
    auto* ev = static_cast<const zd_event_key*>(event);
    if (ev->window == d->capture.window() && ev->keyname && std::strcmp(ev->keyname, "Escape") == 0 &&
        !(ev->modifiers & modifier_bits))
        d->capture.end();
    return 1;
}

int mousebind_on_button_down(void* data, int, void* event)
{
    mousebind_dialog_data* d = data_of(data);
    auto* ev = static_cast<const zd_event_mouse_button*>(event);
    if (ev->window != d->capture.window())
        return 1;
    BindingRef was = changed(d);
    std::optional<size_t> b = captured(d, d->mouse_bindings, was.mouse, d->wheel_bindings, was.wheel,
                                      [ev](mouse_binding& r) {
                                          r.modifiers = static_cast<int>(ev->modifiers & modifier_bits);
                                          r.button = static_cast<unsigned char>(ev->buttons);
                                      });
    if (b)
        show_captured(d, 'm', *b);
    d->capture.end();
    return 1;
}

int mousebind_on_wheel(void* data, int, void* event)
{
    mousebind_dialog_data* d = data_of(data);
    auto* ev = static_cast<const zd_event_mouse_wheel*>(event);
    if (ev->window != d->capture.window())
        return 1;
    BindingRef was = changed(d);
    std::optional<size_t> b = captured(d, d->wheel_bindings, was.wheel, d->mouse_bindings, was.mouse,
                                      [ev](wheel_binding& r) {
                                          r.direction = ev->direction;
                                          r.z = ev->z;
                                          r.modifiers = static_cast<int>(ev->modifiers & modifier_bits);
                                      });
    if (b)
        show_captured(d, 'w', *b);
    d->capture.end();
    return 1;
}

}  // namespace

const CapturePrompt mousebind_capture = {
    .dialog_class = "_mousebind_getmouse_dialog",
    .title = "Mouse Binding Sequence",
    .icon = "preferences-desktop-mouse",
    .text = "Please hold any modifier you want<br>and press any button on your mouse,<br> "
            "or roll a wheel, to assign mouse binding.<br>Press <hilight>Escape</highlight> to abort.",
    .handlers = {{ZD_EVENT_KEY_DOWN, mousebind_on_key_down, true},
                 {ZD_EVENT_MOUSE_BUTTON_DOWN, mousebind_on_button_down, true},
                 {ZD_EVENT_MOUSE_WHEEL, mousebind_on_wheel, true}},
    .whole_screen = true,
    .freezes_hardware_events = false,
    .prompt_goes_first = false,
};

}  // namespace zdm
