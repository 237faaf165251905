// The mouse bindings dialog: working copies of the shell's mouse and
// wheel bindings, the binding and action lists, the parameters entry, the
// context radios, the buttons, and apply.
#include "mousebind_dialog.h"

#include <memory>

#include "actions.h"
#include "openers.h"
#include "translate.h"

namespace zdm {

namespace {

const char* const dialog_class = "keyboard_and_mouse/mouse_bindings";

struct ContextRadio {
    const char* label;
    int value;
    int col, row;
};

// In the order of mousebind_dialog_data::context_radios; "Any" first, so
// it is the one chosen when nothing else matches.
const ContextRadio context_radios[mousebind_context_count] = {
    {N_("Any"), ZD_BINDING_CONTEXT_ANY, 0, 0},
    {N_("Border"), ZD_BINDING_CONTEXT_BORDER, 0, 1},
    {N_("Menu"), ZD_BINDING_CONTEXT_MENU, 0, 2},
    {N_("Win List"), ZD_BINDING_CONTEXT_WINLIST, 1, 0},
    {N_("Popup"), ZD_BINDING_CONTEXT_POPUP, 1, 1},
    {N_("Zone"), ZD_BINDING_CONTEXT_ZONE, 1, 2},
    {N_("Container"), ZD_BINDING_CONTEXT_CONTAINER, 2, 0},
    {N_("Manager"), ZD_BINDING_CONTEXT_MANAGER, 2, 1},
    {N_("None"), ZD_BINDING_CONTEXT_NONE, 2, 2},
};

mousebind_dialog_data* data_of(void* p)
{
    return static_cast<mousebind_dialog_data*>(p);
}

// Starts with a new reference to each of the record's strings.
MouseBindingPtr copy_of(const mouse_binding& src)
{
    MouseBindingPtr b = new_record<mouse_binding>();
    if (b) {
        b->context = src.context;
        b->modifiers = src.modifiers;
        b->button = src.button;
        b->any_mod = src.any_mod;
        b->action = zd_stringshare_ref(src.action);
        b->params = zd_stringshare_ref(src.params);
    }
    return b;
}

WheelBindingPtr copy_of(const wheel_binding& src)
{
    WheelBindingPtr b = new_record<wheel_binding>();
    if (b) {
        b->context = src.context;
        b->direction = src.direction;
        b->z = src.z;
        b->modifiers = src.modifiers;
        b->any_mod = src.any_mod;
        b->action = zd_stringshare_ref(src.action);
        b->params = zd_stringshare_ref(src.params);
    }
    return b;
}

template <typename Record>
void copy_list(const zd_list* from, std::vector<RecordPtr<Record>>& to)
{
    for (zd_list_node* n = zd_list_first(from); n; n = n->next)
        if (n->data)
            if (RecordPtr<Record> b = copy_of(*static_cast<const Record*>(n->data)))
                to.push_back(std::move(b));
}

void show_params(mousebind_dialog_data* d, bool disabled, const char* text)
{
    zd_widget_disabled_set(d->params_entry, disabled);
    zd_widget_entry_text_set(d->params_entry, text);
}

void mousebind_add(void* data, void*);
void mousebind_modify(void* data, void*);
void mousebind_delete(void* data, void*);
void mousebind_delete_all(void* data, void*);

void* mousebind_create_data(zd_config_dialog* cfd)
{
    auto d = std::make_unique<mousebind_dialog_data>();
    d->binding_value = SharedString("");
    d->action_value = SharedString("");
    if (zd_config* config = zd_config_get()) {
        copy_list(config->mouse_bindings, d->mouse_bindings);
        copy_list(config->wheel_bindings, d->wheel_bindings);
    }
    d->cfd = cfd;
    return d.release();  // the configuration dialog owns it until free_data
}

void mousebind_free_data(zd_config_dialog*, void* data)
{
    std::unique_ptr<mousebind_dialog_data> d(data_of(data));
    // A capture still running would leave its handlers, window and grab
    // pointing at freed data.
    if (d && d->capture_window)
        mousebind_capture_end(d.get());
}

zd_widget* bindings_frame(zd_canvas* canvas, mousebind_dialog_data* d)
{
    zd_widget* frame = zd_widget_frametable_add(canvas, tr("Mouse Bindings"), 0);
    d->binding_list = zd_widget_ilist_add(canvas, 32, 32, d->binding_value.slot());
    zd_widget_size_min_set(d->binding_list, 200, 200);
    zd_widget_table_object_append(frame, d->binding_list, 0, 0, 2, 1, 1, 1, 1, 1);
    zd_widget* add = zd_widget_button_add(canvas, tr("Add Binding"), nullptr, mousebind_add, d, nullptr);
    zd_widget_table_object_append(frame, add, 0, 1, 1, 1, 1, 0, 1, 0);
    d->delete_button =
        zd_widget_button_add(canvas, tr("Delete Binding"), nullptr, mousebind_delete, d, nullptr);
    zd_widget_disabled_set(d->delete_button, 1);
    zd_widget_table_object_append(frame, d->delete_button, 1, 1, 1, 1, 1, 0, 1, 0);
    d->modify_button =
        zd_widget_button_add(canvas, tr("Modify Binding"), nullptr, mousebind_modify, d, nullptr);
    zd_widget_disabled_set(d->modify_button, 1);
    zd_widget_table_object_append(frame, d->modify_button, 0, 2, 1, 1, 1, 0, 1, 0);
    d->delete_all_button =
        zd_widget_button_add(canvas, tr("Delete All"), nullptr, mousebind_delete_all, d, nullptr);
    zd_widget_disabled_set(d->delete_all_button, 1);
    zd_widget_table_object_append(frame, d->delete_all_button, 1, 2, 1, 1, 1, 0, 1, 0);
    zd_widget* restore = zd_widget_button_add(canvas, tr("Restore Default Bindings"), "zandle",
                                              mousebind_restore_defaults, d, nullptr);
    zd_widget_table_object_append(frame, restore, 0, 3, 2, 1, 1, 0, 1, 0);
    return frame;
}

zd_widget* action_side(zd_canvas* canvas, mousebind_dialog_data* d)
{
    zd_widget* table = zd_widget_table_add(canvas, 0);
    zd_widget* action_frame = zd_widget_framelist_add(canvas, tr("Action"), 0);
    d->action_list = zd_widget_ilist_add(canvas, 24, 24, d->action_value.slot());
    zd_widget_size_min_set(d->action_list, 200, 200);
    zd_widget_framelist_object_append(action_frame, d->action_list);
    zd_widget_table_object_append(table, action_frame, 0, 0, 3, 1, 1, 1, 1, 1);

    zd_widget* params_frame = zd_widget_framelist_add(canvas, tr("Action Params"), 0);
    d->params_entry = zd_widget_entry_add(canvas, d->params_text.slot(), nullptr, nullptr, nullptr);
    zd_widget_disabled_set(d->params_entry, 1);
    zd_widget_framelist_object_append(params_frame, d->params_entry);
    zd_widget_table_object_append(table, params_frame, 0, 1, 3, 1, 1, 1, 1, 0);

    zd_widget* context_frame = zd_widget_frametable_add(canvas, tr("Action Context"), 1);
    zd_radio_group* group = zd_widget_radio_group_new(canvas, &d->context);
    for (int i = 0; i < mousebind_context_count; i++) {
        const ContextRadio& c = context_radios[i];
        zd_widget* r = zd_widget_radio_add(canvas, tr(c.label), c.value, group);
        zd_widget_disabled_set(r, 1);
        zd_widget_table_object_append(context_frame, r, c.col, c.row, 1, 1, 1, 1, 1, 1);
        d->context_radios[i] = r;
    }
    zd_widget_table_object_append(table, context_frame, 0, 2, 3, 1, 1, 1, 1, 0);
    return table;
}

zd_widget* mousebind_create_widgets(zd_config_dialog* cfd, zd_canvas* canvas, void* data)
{
    mousebind_dialog_data* d = data_of(data);
    d->canvas = canvas;
    zd_widget* box = zd_widget_list_add(canvas, 0, 1);
    zd_widget_list_object_append(box, bindings_frame(canvas, d), 1, 1, 0.5);
    zd_widget_list_object_append(box, action_side(canvas, d), 1, 1, 0.5);
    mousebind_list_rebuild(d);
    action_list_fill(canvas, d->action_list, mousebind_params_update, d);
    zd_dialog_resizable_set(zd_config_dialog_dialog_get(cfd), 1);
    return box;
}

int mousebind_apply(zd_config_dialog*, void* data)
{
    mousebind_dialog_data* d = data_of(data);
    mousebind_commit_current(d);
    zd_border_button_bindings_ungrab_all();
    zd_config* config = zd_config_get();
    empty_list<mouse_binding>(config->mouse_bindings, [](const mouse_binding& r) {
        zd_bindings_mouse_del(r.context, r.button, r.modifiers, r.any_mod, r.action, r.params);
    });
    for (const MouseBindingPtr& b : d->mouse_bindings) {
        MouseBindingPtr copy = copy_of(*b);
        if (!copy)
            continue;
        zd_bindings_mouse_add(copy->context, copy->button, copy->modifiers, copy->any_mod,
                              copy->action, copy->params);
        append_to(config->mouse_bindings, std::move(copy));
    }
    empty_list<wheel_binding>(config->wheel_bindings, [](const wheel_binding& r) {
        zd_bindings_wheel_del(r.context, r.direction, r.z, r.modifiers, r.any_mod, r.action, r.params);
    });
    for (const WheelBindingPtr& b : d->wheel_bindings) {
        WheelBindingPtr copy = copy_of(*b);
        if (!copy)
            continue;
        zd_bindings_wheel_add(copy->context, copy->direction, copy->z, copy->modifiers,
                              copy->any_mod, copy->action, copy->params);
        append_to(config->wheel_bindings, std::move(copy));
    }
    zd_border_button_bindings_grab_all();
    zd_config_save_queue();
    return 1;
}

void start_capture(mousebind_dialog_data* d, bool adding)
{
    mousebind_commit_current(d);
    d->adding = adding;
    if (!d->capture_window)
        mousebind_capture_start(d);
}

void mousebind_add(void* data, void*)
{
    start_capture(data_of(data), true);
}

void mousebind_modify(void* data, void*)
{
    start_capture(data_of(data), false);
}

// Nothing current: no action chosen, no parameters to edit.
void show_no_binding(mousebind_dialog_data* d)
{
    zd_widget_ilist_unselect(d->action_list);
    mousebind_params_clear(d);
}

void mousebind_delete(void* data, void*)
{
    mousebind_dialog_data* d = data_of(data);
    int r = zd_widget_ilist_selected_get(d->binding_list);
    const char* value = d->binding_value.get();
    if (blank(value) || (value[0] != 'm' && value[0] != 'w'))
        return;
    BindingRef b = mousebind_lookup(d, value);
    if (b.mouse)
        std::erase_if(d->mouse_bindings, [&](const MouseBindingPtr& p) { return p.get() == b.mouse; });
    if (b.wheel)
        std::erase_if(d->wheel_bindings, [&](const WheelBindingPtr& p) { return p.get() == b.wheel; });
    mousebind_list_rebuild(d);
    int rows = zd_widget_ilist_count(d->binding_list);
    if (r >= rows)
        r = rows - 1;
    d->current.reset();
    if (rows > 0) {
        // A header cannot be chosen: take the first binding under it.
        if (zd_widget_ilist_nth_is_header(d->binding_list, r))
            r++;
        zd_widget_ilist_selected_set(d->binding_list, r);
        zd_widget_ilist_nth_show(d->binding_list, r, 0);
    } else {
        mousebind_context_update(d);
        mousebind_buttons_update(d);
        show_no_binding(d);
    }
}

void mousebind_delete_all(void* data, void*)
{
    mousebind_dialog_data* d = data_of(data);
    d->mouse_bindings.clear();
    d->wheel_bindings.clear();
    d->current.reset();
    zd_widget_ilist_clear(d->binding_list);
    zd_widget_ilist_go(d->binding_list);
    show_no_binding(d);
    mousebind_buttons_update(d);
    mousebind_context_update(d);
}

}  // namespace

void mousebind_params_clear(mousebind_dialog_data* d)
{
    zd_widget_entry_clear(d->params_entry);
    zd_widget_disabled_set(d->params_entry, 1);
}

void mousebind_buttons_update(mousebind_dialog_data* d)
{
    zd_widget_disabled_set(d->delete_all_button, zd_widget_ilist_count(d->binding_list) == 0);
    zd_widget_disabled_set(d->modify_button, d->current.get() == nullptr);
    zd_widget_disabled_set(d->delete_button, d->current.get() == nullptr);
}

void mousebind_context_update(mousebind_dialog_data* d)
{
    zd_widget_radio_toggle_set(d->context_radios[0], 1);
    for (zd_widget* r : d->context_radios)
        zd_widget_disabled_set(r, 1);
    BindingRef b = mousebind_lookup(d, d->current.get());
    if (!b.exists())
        return;
    for (zd_widget* r : d->context_radios)
        zd_widget_disabled_set(r, 0);
    for (int i = 0; i < mousebind_context_count; i++)
        if (context_radios[i].value == *b.context())
            zd_widget_radio_toggle_set(d->context_radios[i], 1);
}

void mousebind_params_update(void* data)
{
    mousebind_dialog_data* d = data_of(data);
    if (d->action_value.empty()) {
        mousebind_params_clear(d);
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
    BindingRef b = mousebind_lookup(d, d->current.get());
    if (!b.exists())
        show_params(d, true, example_text(a));
    else if (same_text(*b.action(), a->command) && !blank(*b.params()))
        zd_widget_entry_text_set(d->params_entry, *b.params());
    else
        zd_widget_entry_text_set(d->params_entry, example_text(a));
}

void mousebind_binding_selected(void* data)
{
    mousebind_dialog_data* d = data_of(data);
    mousebind_commit_current(d);
    d->current.reset();
    if (!d->binding_value.empty())
        d->current = SharedString::ref(d->binding_value.get());
    mousebind_buttons_update(d);
    const char* value = d->current.get();
    if (blank(value) || (value[0] != 'm' && value[0] != 'w')) {
        mousebind_context_update(d);
        return;
    }
    BindingRef b = mousebind_lookup(d, value);
    if (!b.exists()) {
        show_no_binding(d);
        mousebind_context_update(d);
        return;
    }
    ActionPosition at = action_find(*b.action(), *b.params());
    if (at.position < 0) {
        zd_widget_ilist_unselect(d->action_list);
        d->action_value = SharedString("");
        zd_widget_entry_clear(d->params_entry);
        mousebind_context_update(d);
        return;
    }
    int r = action_row(d->action_list, at.position);
    if (zd_widget_ilist_selected_get(d->action_list) == r)
        mousebind_params_update(d);
    else
        zd_widget_ilist_selected_set(d->action_list, r);
    mousebind_context_update(d);
}

void mousebind_commit_current(mousebind_dialog_data* d)
{
    BindingRef b = mousebind_lookup(d, d->current.get());
    if (!b.exists())
        return;
    *b.context() = d->context;
    if (d->action_value.empty())
        return;
    action_store(d->action_value.get(), d->params_text.get(), b.action(), b.params());
}

}  // namespace zdm

extern "C" __attribute__((visibility("default"))) zd_config_dialog*
zd_int_config_mousebindings(zd_container* container, const char*)
{
    using namespace zdm;
    if (zd_config_dialog_find("ZD", dialog_class))
        return nullptr;
    zd_config_view view{};
    view.create_data = mousebind_create_data;
    view.free_data = mousebind_free_data;
    view.apply = mousebind_apply;
    view.create_widgets = mousebind_create_widgets;
    return zd_config_dialog_new(container, tr("Mouse Bindings Settings"), "ZD", dialog_class,
                                "preferences-desktop-mouse", 0, &view, nullptr);
}
