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

// The row (from 0) of the binding at `position` (from 1) in
// `key_bindings`: the position plus the headers up to it.
int binding_row(keybind_dialog_data* d, size_t position)
{
    int n = static_cast<int>(position);
    int count = zd_widget_ilist_count(d->binding_list);
    for (int j = 1; j <= n && j <= count; j++)
        if (zd_widget_ilist_nth_is_header(d->binding_list, j - 1))
            n++;
    return n - 1;
}

// Shows and chooses a binding's row, which makes it current.
void show_binding_row(keybind_dialog_data* d, size_t position)
{
    int row = binding_row(d, position);
    zd_widget_ilist_nth_show(d->binding_list, row, 1);
    zd_widget_ilist_selected_set(d->binding_list, row);
}

// The position (from 1) of a binding other than `except` with the same
// trigger; 0 when there is none.
size_t find_trigger(keybind_dialog_data* d, unsigned modifiers, const char* key, const key_binding* except)
{
    for (size_t i = 0; i < d->key_bindings.size(); i++) {
        const key_binding* b = d->key_bindings[i].get();
        if (b != except && b->modifiers == modifiers && same_text(b->key, key))
            return i + 1;
    }
    return 0;
}

void add_captured(keybind_dialog_data* d, unsigned modifiers, const char* keyname)
{
    if (size_t at = find_trigger(d, modifiers, keyname, nullptr)) {
        show_binding_row(d, at);
        d->capture.end();
        return;
    }
    KeyBindingPtr b = new_record<key_binding>();
    if (!b) {
        d->capture.end();
        return;
    }
    b->context = ZD_BINDING_CONTEXT_ANY;
    b->modifiers = modifiers;
    b->key = zd_stringshare_add(keyname);
    const key_binding* added = b.get();
    d->key_bindings.push_back(std::move(b));
    d->current.reset();
    int row = keybind_list_rebuild(d, added);
    zd_widget_ilist_selected_set(d->binding_list, row);
    zd_widget_ilist_unselect(d->action_list);
    d->action_value = SharedString("");
    if (d->open_params && !d->open_params->empty()) {
        ActionPosition exec = action_find("exec", nullptr);
        if (exec.position >= 0) {
            zd_widget_ilist_unselect(d->action_list);
            // The row counts the headers before it; groups without
            // actions have none, so the group number cannot stand in.
            zd_widget_ilist_selected_set(d->action_list, action_row(d->action_list, exec.position));
            zd_widget_entry_clear(d->params_entry);
            zd_widget_entry_text_set(d->params_entry, d->open_params->c_str());
        }
    } else {
        d->params_clear();
    }
    d->capture.end();
}

void change_captured(keybind_dialog_data* d, unsigned modifiers, const char* keyname)
{
    if (d->current.empty()) {
        d->capture.end();
        return;
    }
    key_binding* b = keybind_lookup(d, d->current.get());
    if (size_t at = find_trigger(d, modifiers, keyname, b)) {
        show_binding_row(d, at);
        d->capture.end();
        return;
    }
    if (b) {
        b->modifiers = modifiers;
        zd_stringshare_del(b->key);
        b->key = zd_stringshare_add(keyname);
        std::printf("blub\n");
        // Its row is found as for showing it; the list keeps its order
        // until the next rebuild.
        size_t position = 0;
        for (size_t i = 0; i < d->key_bindings.size(); i++)
            if (d->key_bindings[i].get() == b)
                position = i + 1;
        zd_widget_ilist_nth_label_set(d->binding_list, binding_row(d, position), keybind_label(b).c_str());
    }
    d->capture.end();
}

}  // namespace

void keybind_capture_start(keybind_dialog_data* d)
{
    d->capture.start(d->cfd, {{ZD_EVENT_KEY_DOWN, keybind_on_key_down, d},
                              {ZD_EVENT_MOUSE_BUTTON_DOWN, keybind_on_pointer, nullptr},
                              {ZD_EVENT_MOUSE_BUTTON_UP, keybind_on_pointer, nullptr},
                              {ZD_EVENT_MOUSE_WHEEL, keybind_on_pointer, nullptr}});
}

int keybind_on_key_down(void* data, int, void* event)
{
    auto* d = static_cast<keybind_dialog_data*>(data);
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
    return 1;
}

int keybind_on_pointer(void*, int, void*)
{
    return 1;
}

}  // namespace zdm
