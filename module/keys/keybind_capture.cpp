// Capturing a key combination for the key bindings dialog: a borderless
// prompt, a 1x1 input-only window that holds the pointer and keyboard
// grab, and main-loop handlers that wait for one key press.
#include <cstdio>
#include <cstring>

#include "actions.h"
#include "keybind_dialog.h"

namespace zdm {

namespace {

constexpr unsigned modifier_bits = ZD_BINDING_MODIFIER_SHIFT | ZD_BINDING_MODIFIER_CTRL |
                                   ZD_BINDING_MODIFIER_ALT | ZD_BINDING_MODIFIER_WIN;

// Keys that only modify: holding one alone keeps the capture waiting.
bool is_modifier_key(const char* name)
{
    static const char* const names[] = {"Control_L", "Control_R", "Shift_L", "Shift_R",
                                        "Alt_L",     "Alt_R",     "Super_L", "Super_R"};
    for (const char* n : names)
        if (std::strcmp(name, n) == 0)
            return true;
    return false;
}

// Shows and chooses a binding's row, which makes it current.
void show_binding_row(keybind_dialog_data* d, size_t index)
{
    int row = d->row_of('k', index);
    zd_widget_ilist_nth_show(d->binding_list, row, 1);
    zd_widget_ilist_selected_set(d->binding_list, row);
}

// The index of a binding other than `except` with the same trigger; the
// list's size when there is none.
size_t find_trigger(keybind_dialog_data* d, unsigned modifiers, const char* key, const key_binding* except)
{
    size_t i = 0;
    for (const KeyBinding& b : d->key_bindings) {
        if (b.get() != except && b->modifiers == modifiers && same_text(b->key, key))
            break;
        i++;
    }
    return i;
}

void add_captured(keybind_dialog_data* d, unsigned modifiers, const char* keyname)
{
    size_t at = find_trigger(d, modifiers, keyname, nullptr);
    if (at < d->key_bindings.size())
        return show_binding_row(d, at);
    key_binding& b = *d->key_bindings.emplace_back();
    b.context = ZD_BINDING_CONTEXT_ANY;
    b.modifiers = modifiers;
    b.key = zd_stringshare_add(keyname);
    d->current.reset();
    d->rebuild();
    // No other binding has its trigger: that finds it where the sort put it.
    zd_widget_ilist_selected_set(d->binding_list, d->row_of('k', find_trigger(d, modifiers, keyname, nullptr)));
    zd_widget_ilist_unselect(d->action_list);
    d->action_value = SharedString("");
    if (d->open_params && !d->open_params->empty()) {
        ActionPosition exec = action_find("exec", nullptr);
        if (exec.position >= 0) {
            zd_widget_ilist_unselect(d->action_list);
            // The row counts the headers before it; groups without
            // actions have none, so the group number cannot stand in.
            zd_widget_ilist_selected_set(d->action_list, action_row(d->action_headers, exec.position));
            zd_widget_entry_clear(d->params_entry);
            zd_widget_entry_text_set(d->params_entry, d->open_params->c_str());
        }
    } else {
        d->params_clear();
    }
}

void change_captured(keybind_dialog_data* d, unsigned modifiers, const char* keyname)
{
    if (d->current.empty())
        return;
    key_binding* b = d->binding(d->current.get());
    size_t at = find_trigger(d, modifiers, keyname, b);
    if (at < d->key_bindings.size())
        return show_binding_row(d, at);
    if (b) {
        b->modifiers = modifiers;
        zd_stringshare_del(b->key);
        b->key = zd_stringshare_add(keyname);
        std::printf("blub\n");
        // The list keeps its order until the next rebuild.
        zd_widget_ilist_nth_label_set(d->binding_list, d->row_of('k', index_of(d->key_bindings, b)),
                                      keybind_label(b).c_str());
    }
}

int keybind_on_key_down(void* data, int, void* event)
{
    auto* d = static_cast<keybind_dialog_data*>(static_cast<BindingDialog*>(data));
    auto* ev = static_cast<const zd_event_key*>(event);
    if (ev->window != d->capture.window())
        return 1;
    if (ev->keyname && std::strcmp(ev->keyname, "Escape") == 0 && !(ev->modifiers & modifier_bits)) {
        d->capture.end();
        return 1;
    }
    if (ev->keyname && ev->key && ev->string)
        std::printf("'%s' '%s' '%s'\n", ev->keyname, ev->key, ev->string);
    else if (ev->keyname && ev->key)
        std::printf("'%s' '%s'\n", ev->keyname, ev->key);
    else
        std::printf("unknown key!!!!\n");
    // Without a key name there is nothing to bind: keep waiting.
    if (!ev->keyname || is_modifier_key(ev->keyname))
        return 1;
    unsigned m = ev->modifiers & modifier_bits;
    if (d->adding)
        add_captured(d, m, ev->keyname);
    else
        change_captured(d, m, ev->keyname);
    // Whether it added, changed or only showed a binding, the capture ends.
    d->capture.end();
    return 1;
}

// Button presses and wheel turns go to the capture, which ignores them.
int keybind_on_pointer(void*, int, void*)
{
    return 1;
}

}  // namespace

const CapturePrompt keybind_capture = {
    .dialog_class = "_keybind_getkey_dialog",
    .title = "Key Binding Sequence",
    .icon = "preferences-desktop-keyboard-shortcuts",
    .text = "Please press key sequence,<br><br>or <hilight>Escape</hilight> to abort.",
    .handlers = {{ZD_EVENT_KEY_DOWN, keybind_on_key_down, true},
                 {ZD_EVENT_MOUSE_BUTTON_DOWN, keybind_on_pointer, false},
                 {ZD_EVENT_MOUSE_BUTTON_UP, keybind_on_pointer, false},
                 {ZD_EVENT_MOUSE_WHEEL, keybind_on_pointer, false}},
    .whole_screen = false,
    .freezes_hardware_events = false,
    .prompt_goes_first = true,
};

}  // namespace zdm
