// The hardware-event bindings dialog: its opener, working copies of the
// shell's hardware-event bindings, its widgets, Add, Delete and apply.
#include "acpibind_dialog.h"

#include "config_view.h"
#include "frozen_list.h"
#include "openers.h"

namespace zdm {

namespace {

// Builds the dialog and carries out Add, Delete and apply. The constructor copies the shell's
// bindings, the widgets work on those copies, and apply puts them in place of the configuration's
// list and queues a save. Add only starts a capture, whose handler later appends a copy and
// rebuilds the list. Delete does not wait for apply: it changes the configuration, the live
// bindings and the copies at once.
acpibind_dialog_data* data_of(void* p)
{
    return static_cast<acpibind_dialog_data*>(p);
}

// The same binding: every field equal, a missing string equal only to a
// missing one. The status counts: the lid closing and the lid opening are
// two bindings.
bool same_binding(const acpi_binding& a, const acpi_binding& b)
{
    return a.context == b.context && a.type == b.type && a.status == b.status &&
           zd_util_strcmp(a.action, b.action) == 0 && zd_util_strcmp(a.params, b.params) == 0;
}

void acpibind_action_list_fill(acpibind_dialog_data* d)
{
    FrozenList frozen(zd_widget_canvas_get(d->action_list), d->action_list);
    zd_widget_ilist_clear(d->action_list);
    for (zd_list_node* gn = zd_list_first(zd_action_groups_get()); gn; gn = gn->next) {
        auto* group = static_cast<const zd_action_group*>(gn->data);
        // An empty group is skipped whole, so no header stands without actions below it.
        if (!group || !zd_list_count(group->actions))
            continue;
        zd_widget_ilist_header_append(d->action_list, nullptr, tr(group->name));
        for (zd_list_node* an = zd_list_first(group->actions); an; an = an->next) {
            auto* a = static_cast<const zd_action_description*>(an->data);
            // Both strings are looked up later: acpibind_selected_action compares the translated
            // name with the chosen label, and choose_action_row compares the command with a
            // binding's action. A change to either must be made there too.
            zd_widget_ilist_append(d->action_list, nullptr, tr(a->name), acpibind_action_selected, d,
                                   a->command);
        }
    }
    zd_widget_ilist_go(d->action_list);
    acpibind_list_min_size(d->action_list);
}

void acpibind_add(void* data, void*)
{
    acpibind_dialog_data* d = data_of(data);
    // One capture serves the whole module, so pressing Add again while it waits does nothing.
    if (!d || acpibind_capture_running())
        return;
    acpibind_capture_start(d);
}

void acpibind_delete(void* data, void*)
{
    acpibind_dialog_data* d = data_of(data);
    acpi_binding* b = acpibind_selected_binding(d);
    if (!b)
        return;
    zd_config* config = zd_config_get();
    // A working copy has no link to its original, so the record is found by comparing fields, and
    // only the first equal one goes. A binding just captured and not yet applied matches none, and
    // then no save is queued.
    for (zd_list_node* n = zd_list_first(config->acpi_bindings); n; n = n->next) {
        auto* r = static_cast<acpi_binding*>(n->data);
        if (r && same_binding(*r, *b)) {
            RecordPtr<acpi_binding> gone(static_cast<acpi_binding*>(zd_list_remove(config->acpi_bindings, n)));
            zd_config_save_queue();
            // The loop must stop here, because its step would read the node that was just removed.
            break;
        }
    }
    // Must come before the erase: b points into the vector, and its strings are still needed for
    // this call.
    zd_bindings_acpi_del(b->context, b->type, b->status, b->action, b->params);
    d->acpi_bindings.erase(d->acpi_bindings.begin() + index_of(d->acpi_bindings, b));
    // Erasing moves the later copies down by one, so the old row numbers no longer fit. The
    // selection is dropped and the list refilled to match.
    acpibind_selection_clear(d);
    acpibind_list_rebuild(d);
}

}  // namespace

acpibind_dialog_data::acpibind_dialog_data(zd_config_dialog* cfd_) : cfd(cfd_)
{
    zd_config* config = zd_config_get();
    copy_config_list(config ? config->acpi_bindings : nullptr, acpi_bindings);
}

acpibind_dialog_data::~acpibind_dialog_data()
{
    // A capture still running would leave handlers pointing at freed data
    // and the shell's hardware events frozen.
    acpibind_capture_end();
}

zd_widget* acpibind_dialog_data::create_widgets(zd_canvas* canvas)
{
    // The cast drops the fraction: at scale 2.4, 57.6 becomes 57.
    const int icon_size = static_cast<int>(zd_scale * 24);
    zd_widget* box = zd_widget_list_add(canvas, 0, 1);

    zd_widget* bindings = zd_widget_frametable_add(canvas, tr("ACPI Bindings"), 0);
    binding_list = zd_widget_ilist_add(canvas, icon_size, icon_size, binding_value.slot());
    // Needs binding_list, so it can only follow the line that creates it; the same holds for
    // filling the action list below.
    acpibind_list_rebuild(this);
    zd_widget_table_object_append(bindings, binding_list, 0, 0, 2, 1, 1, 1, 1, 1);
    add_button = zd_widget_button_add(canvas, tr("Add Binding"), "list-add", acpibind_add, this, nullptr);
    zd_widget_table_object_append(bindings, add_button, 0, 1, 1, 1, 1, 0, 1, 0);
    delete_button =
        zd_widget_button_add(canvas, tr("Delete Binding"), "list-remove", acpibind_delete, this, nullptr);
    // No row is chosen in a new dialog. acpibind_binding_selected enables the button once a
    // binding is.
    zd_widget_disabled_set(delete_button, 1);
    zd_widget_table_object_append(bindings, delete_button, 1, 1, 1, 1, 1, 0, 1, 0);
    zd_widget_list_object_append(box, bindings, 1, 1, 0.5);

    zd_widget* right = zd_widget_table_add(canvas, 0);
    zd_widget* actions = zd_widget_framelist_add(canvas, tr("Action"), 0);
    // No value slot is given, unlike for the binding list, so the chosen action has to be found
    // through its row's label.
    action_list = zd_widget_ilist_add(canvas, icon_size, icon_size, nullptr);
    acpibind_action_list_fill(this);
    zd_widget_framelist_object_append(actions, action_list);
    zd_widget_table_object_append(right, actions, 0, 0, 1, 1, 1, 1, 1, 1);
    zd_widget* params = zd_widget_framelist_add(canvas, tr("Action Params"), 0);
    params_entry = zd_widget_entry_add(canvas, nullptr, acpibind_params_changed, this, nullptr);
    zd_widget_disabled_set(params_entry, 1);
    zd_widget_framelist_object_append(params, params_entry);
    zd_widget_table_object_append(right, params, 0, 1, 1, 1, 1, 0, 1, 0);
    zd_widget_list_object_append(box, right, 1, 1, 0.5);

    zd_dialog_resizable_set(zd_config_dialog_dialog_get(cfd), 1);
    return box;
}

// Removes the old records from the head on, then adds the copies in their order, even if nothing
// was changed. The copies stay in the dialog, so a second apply gives the same configuration and
// queues another save.
int acpibind_dialog_data::apply()
{
    replace_config_list(zd_config_get()->acpi_bindings, acpi_bindings);
    zd_config_save_queue();
    return 1;
}

}  // namespace zdm

// Exported with C linkage and default visibility, so the symbol keeps this exact name outside the
// module. While the dialog is open, its item opens no second one and yields null.
extern "C" __attribute__((visibility("default"))) zd_config_dialog*
zd_int_config_acpibindings(zd_container* container, const char*)
{
    // Known to the shell by a class of its own, not by its registry path.
    static const zdm::DialogIdentity id = {"ACPI Bindings", "advanced/acpi_bindings", zdm::acpibind_icon, 0};
    return zdm::open_config_dialog<zdm::acpibind_dialog_data>(container, id);
}
