// The key bindings dialog: working copies of the shell's key bindings,
// the binding and action lists, the buttons, and apply.
#include "keybind_dialog.h"

#include <memory>

#include "actions.h"
#include "openers.h"
#include "translate.h"

namespace zdm {

namespace {

const char* const dialog_class = "keyboard_and_mouse/key_bindings";

keybind_dialog_data* data_of(void* p)
{
    return static_cast<keybind_dialog_data*>(p);
}

void show_params(keybind_dialog_data* d, bool disabled, const char* text)
{
    zd_widget_disabled_set(d->params_entry, disabled);
    zd_widget_entry_text_set(d->params_entry, text);
}

void unselect_actions(keybind_dialog_data* d)
{
    zd_widget_ilist_unselect(d->action_list);
}

void keybind_add(void* data, void*);
void keybind_modify(void* data, void*);
void keybind_delete(void* data, void*);
void keybind_delete_all(void* data, void*);
void keybind_restore_defaults(void* data, void*);

void* keybind_create_data(zd_config_dialog* cfd)
{
    auto d = std::make_unique<keybind_dialog_data>();
    d->cfd = cfd;
    d->binding_value = SharedString("");
    d->action_value = SharedString("");
    zd_config* config = zd_config_get();
    for (zd_list_node* n = zd_list_first(config ? config->key_bindings : nullptr); n; n = n->next) {
        auto* src = static_cast<const key_binding*>(n->data);
        if (!src)
            continue;
        KeyBindingPtr b = new_record<key_binding>();
        if (!b)
            continue;
        b->context = src->context;
        b->modifiers = src->modifiers;
        b->any_mod = src->any_mod;
        b->key = zd_stringshare_add(src->key);
        b->action = zd_stringshare_ref(src->action);
        b->params = zd_stringshare_ref(src->params);
        d->key_bindings.push_back(std::move(b));
    }
    return d.release();  // the configuration dialog owns it until free_data
}

void keybind_free_data(zd_config_dialog*, void* data)
{
    std::unique_ptr<keybind_dialog_data> d(data_of(data));
    // A capture still running would leave handlers pointing at freed data.
    if (d && d->capture_window)
        keybind_capture_end(d.get());
}

zd_widget* keybind_create_widgets(zd_config_dialog* cfd, zd_canvas* canvas, void* data)
{
    keybind_dialog_data* d = data_of(data);
    d->canvas = canvas;
    zd_widget* box = zd_widget_list_add(canvas, 0, 1);

    zd_widget* frame = zd_widget_frametable_add(canvas, tr("Key Bindings"), 0);
    d->binding_list = zd_widget_ilist_add(canvas, 32, 32, d->binding_value.slot());
    zd_widget_size_min_set(d->binding_list, 200, 200);
    zd_widget_table_object_append(frame, d->binding_list, 0, 0, 2, 1, 1, 1, 1, 1);
    d->add_button = zd_widget_button_add(canvas, tr("Add Binding"), "list-add", keybind_add, d, nullptr);
    zd_widget_table_object_append(frame, d->add_button, 0, 1, 1, 1, 1, 0, 1, 0);
    d->delete_button =
        zd_widget_button_add(canvas, tr("Delete Binding"), "list-remove", keybind_delete, d, nullptr);
    zd_widget_disabled_set(d->delete_button, 1);
    zd_widget_table_object_append(frame, d->delete_button, 1, 1, 1, 1, 1, 0, 1, 0);
    d->modify_button = zd_widget_button_add(canvas, tr("Modify Binding"), nullptr, keybind_modify, d, nullptr);
    zd_widget_disabled_set(d->modify_button, 1);
    zd_widget_table_object_append(frame, d->modify_button, 0, 2, 1, 1, 1, 0, 1, 0);
    d->delete_all_button =
        zd_widget_button_add(canvas, tr("Delete All"), nullptr, keybind_delete_all, d, nullptr);
    zd_widget_disabled_set(d->delete_all_button, 1);
    zd_widget_table_object_append(frame, d->delete_all_button, 1, 2, 1, 1, 1, 0, 1, 0);
    zd_widget* restore = zd_widget_button_add(canvas, tr("Restore Default Bindings"), "zandle",
                                              keybind_restore_defaults, d, nullptr);
    zd_widget_table_object_append(frame, restore, 0, 3, 2, 1, 1, 0, 1, 0);
    zd_widget_list_object_append(box, frame, 1, 1, 0.5);

    zd_widget* right = zd_widget_table_add(canvas, 0);
    zd_widget* action_frame = zd_widget_framelist_add(canvas, tr("Action"), 0);
    d->action_list = zd_widget_ilist_add(canvas, 24, 24, d->action_value.slot());
    zd_widget_size_min_set(d->action_list, 200, 280);
    zd_widget_framelist_object_append(action_frame, d->action_list);
    zd_widget_table_object_append(right, action_frame, 0, 0, 1, 1, 1, 1, 1, 1);
    zd_widget* params_frame = zd_widget_framelist_add(canvas, tr("Action Params"), 0);
    d->params_entry = zd_widget_entry_add(canvas, d->params_text.slot(), nullptr, nullptr, nullptr);
    zd_widget_disabled_set(d->params_entry, 1);
    zd_widget_framelist_object_append(params_frame, d->params_entry);
    zd_widget_table_object_append(right, params_frame, 0, 1, 1, 1, 1, 1, 1, 0);
    zd_widget_list_object_append(box, right, 1, 1, 0.5);

    keybind_list_rebuild(d, nullptr);
    action_list_fill(canvas, d->action_list, keybind_params_update, d);
    zd_dialog_resizable_set(zd_config_dialog_dialog_get(cfd), 1);
    return box;
}

int keybind_apply(zd_config_dialog*, void* data)
{
    keybind_dialog_data* d = data_of(data);
    keybind_commit_current(d);
    zd_managers_keys_ungrab();
    zd_config* config = zd_config_get();
    empty_list<key_binding>(config->key_bindings, [](const key_binding& r) {
        zd_bindings_key_del(r.context, r.key, r.modifiers, r.any_mod, r.action, r.params);
    });
    for (const KeyBindingPtr& b : d->key_bindings) {
        if (blank(b->key))
            continue;  // a binding without a key cannot fire
        KeyBindingPtr copy = new_record<key_binding>();
        if (!copy)
            continue;
        copy->context = b->context;
        copy->modifiers = b->modifiers;
        copy->any_mod = b->any_mod;
        copy->key = zd_stringshare_add(b->key);
        copy->action = ref_if_text(b->action);
        copy->params = ref_if_text(b->params);
        zd_bindings_key_add(copy->context, copy->key, copy->modifiers, copy->any_mod, copy->action,
                            copy->params);
        append_to(config->key_bindings, std::move(copy));
    }
    zd_managers_keys_grab();
    zd_config_save_queue();
    return 1;
}

// Add and Modify: the next capture adds a binding or changes the current
// one; a capture already running only learns which.
void start_capture(keybind_dialog_data* d, bool adding)
{
    keybind_commit_current(d);
    d->adding = adding;
    if (!d->capture_window)
        keybind_capture_start(d);
}

void keybind_add(void* data, void*)
{
    start_capture(data_of(data), true);
}

void keybind_modify(void* data, void*)
{
    start_capture(data_of(data), false);
}

void keybind_delete(void* data, void*)
{
    keybind_dialog_data* d = data_of(data);
    int r = zd_widget_ilist_selected_get(d->binding_list);
    const char* value = d->binding_value.get();
    if (value && value[0] == 'k') {
        char* end = nullptr;
        long i = std::strtol(value + 1, &end, 10);
        if (end != value + 1 && i >= 0 && static_cast<size_t>(i) < d->key_bindings.size())
            d->key_bindings.erase(d->key_bindings.begin() + i);
    }
    keybind_list_rebuild(d, nullptr);
    int rows = zd_widget_ilist_count(d->binding_list);
    if (r >= rows)
        r = rows - 1;
    d->current.reset();
    // A header row cannot be chosen: take the first binding of its group.
    if (r >= 0 && zd_widget_ilist_nth_is_header(d->binding_list, r))
        r++;
    if (r >= 0 && r < rows) {
        zd_widget_ilist_selected_set(d->binding_list, r);
        zd_widget_ilist_nth_show(d->binding_list, r, 0);
    } else {
        unselect_actions(d);
        keybind_clear_params(d);
        keybind_buttons_update(d);
    }
}

void keybind_delete_all(void* data, void*)
{
    keybind_dialog_data* d = data_of(data);
    d->key_bindings.clear();
    d->current.reset();
    zd_widget_ilist_clear(d->binding_list);
    zd_widget_ilist_go(d->binding_list);
    unselect_actions(d);
    keybind_clear_params(d);
    keybind_buttons_update(d);
}

void keybind_restore_defaults(void* data, void*)
{
    keybind_dialog_data* d = data_of(data);
    d->key_bindings.clear();
    keybind_append_defaults(d->key_bindings);
    d->current.reset();
    keybind_list_rebuild(d, nullptr);
    keybind_buttons_update(d);
    unselect_actions(d);
    keybind_clear_params(d);
}

}  // namespace

void keybind_clear_params(keybind_dialog_data* d)
{
    zd_widget_entry_clear(d->params_entry);
    zd_widget_disabled_set(d->params_entry, 1);
}

void keybind_buttons_update(keybind_dialog_data* d)
{
    zd_widget_disabled_set(d->delete_all_button, zd_widget_ilist_count(d->binding_list) == 0);
    zd_widget_disabled_set(d->modify_button, d->current.get() == nullptr);
    zd_widget_disabled_set(d->delete_button, d->current.get() == nullptr);
    zd_widget_disabled_set(d->add_button, 0);
}

void keybind_params_update(void* data)
{
    keybind_dialog_data* d = data_of(data);
    if (d->action_value.empty()) {
        zd_widget_disabled_set(d->params_entry, 1);
        zd_widget_entry_clear(d->params_entry);
        return;
    }
    ActionRef ref = action_lookup(d->action_value.get());
    if (!ref.action)
        return;
    const zd_action_description* a = ref.action;
    if (has_fixed_params(a)) {
        show_params(d, true, a->fixed_params);
        return;
    }
    if (d->current.empty()) {
        show_params(d, true, example_text(a));
        return;
    }
    zd_widget_disabled_set(d->params_entry, !a->editable);
    if (d->current.get()[0] != 'k') {
        show_params(d, true, example_text(a));
        return;
    }
    const key_binding* b = keybind_lookup(d, d->current.get());
    if (!b)
        show_params(d, true, example_text(a));
    else if (same_text(b->action, a->command) && !blank(b->params))
        zd_widget_entry_text_set(d->params_entry, b->params);
    else
        zd_widget_entry_text_set(d->params_entry, example_text(a));
}

void keybind_binding_selected(void* data)
{
    keybind_dialog_data* d = data_of(data);
    keybind_commit_current(d);
    d->current.reset();
    if (d->binding_value.empty())
        return;
    d->current = SharedString::ref(d->binding_value.get());
    keybind_buttons_update(d);
    if (d->current.get()[0] != 'k')
        return;
    const key_binding* b = keybind_lookup(d, d->current.get());
    if (!b) {
        unselect_actions(d);
        keybind_clear_params(d);
        return;
    }
    ActionPosition at = action_find(b->action, b->params);
    if (at.position < 0) {
        unselect_actions(d);
        d->action_value = SharedString("");
        zd_widget_entry_clear(d->params_entry);
        return;
    }
    int r = action_row(d->action_list, at.position);
    if (zd_widget_ilist_selected_get(d->action_list) == r)
        keybind_params_update(d);
    else
        zd_widget_ilist_selected_set(d->action_list, r);
}

void keybind_commit_current(keybind_dialog_data* d)
{
    if (d->current.empty() || d->action_value.empty())
        return;
    key_binding* b = keybind_lookup(d, d->current.get());
    ActionRef ref = action_lookup(d->action_value.get());
    if (!b || !ref.action)
        return;
    const zd_action_description* a = ref.action;
    zd_stringshare_del(b->action);
    b->action = zd_stringshare_add(a->command);
    zd_stringshare_del(b->params);
    b->params = nullptr;
    if (has_fixed_params(a)) {
        b->params = zd_stringshare_add(a->fixed_params);
        return;
    }
    const char* text = d->params_text.get();
    if (!text)
        return;
    if ((!blank(a->example_params) && std::strcmp(text, a->example_params) == 0) ||
        std::strcmp(text, tr("<None>")) == 0)
        return;
    b->params = zd_stringshare_add(text);
}

}  // namespace zdm

extern "C" __attribute__((visibility("default"))) zd_config_dialog*
zd_int_config_keybindings(zd_container* container, const char* params)
{
    using namespace zdm;
    if (zd_config_dialog_find("ZD", dialog_class))
        return nullptr;
    zd_config_view view{};
    view.flags |= ZD_CONFIG_VIEW_APPLY_ALWAYS;
    view.create_data = keybind_create_data;
    view.free_data = keybind_free_data;
    view.apply = keybind_apply;
    view.create_widgets = keybind_create_widgets;
    zd_config_dialog* cfd = zd_config_dialog_new(container, tr("Key Bindings Settings"), "ZD", dialog_class,
                                                 "preferences-desktop-keyboard-shortcuts", 0, &view, nullptr);
    if (cfd && !blank(params)) {
        auto* d = data_of(zd_config_dialog_data_get(cfd));
        d->open_params = params;
        keybind_add(d, nullptr);
    }
    return cfd;
}
