// Choosing in the hardware-event dialog: a binding shows its action, an
// action and the parameters entry change the chosen binding at once.
#include <cstring>

#include "acpibind_dialog.h"
#include "actions.h"
#include "translate.h"

namespace zdm {

namespace {

// Ties the two lists, the parameters entry and the Delete button to the dialog's working copies.
// Choosing a binding selects the row of its action; choosing an action row writes its command into
// the chosen binding and fills the entry, and typing there replaces the binding's parameters. The
// handlers look up the chosen rows afresh each time, so they keep no pointer to a binding between
// calls. The configuration is not touched here; that waits for apply.
acpibind_dialog_data* data_of(void* p)
{
    return static_cast<acpibind_dialog_data*>(p);
}

// Chooses the first action row that runs `command`; none stays chosen
// when no row does.
void choose_action_row(acpibind_dialog_data* d, const char* command)
{
    if (!command)
        return;
    const int count = zd_widget_ilist_count(d->action_list);
    for (int row = 0; row < count; row++) {
        const char* value = zd_widget_ilist_nth_value_get(d->action_list, row);
        // Several rows can share a command, and the first wins: "menu_show" with "favorites"
        // selects "Show Main Menu". The null check passes over rows without a value.
        if (value && std::strcmp(value, command) == 0) {
            // Selecting the row also runs acpibind_action_selected, which fills the entry;
            // acpibind_binding_selected itself only clears it.
            zd_widget_ilist_selected_set(d->action_list, row);
            return;
        }
    }
}

}  // namespace

// Searches by display name, not by command, because actions that differ only in their fixed
// parameters have the same command. The names are translated before comparing, as they were when
// the rows were filled.
const zd_action_description* acpibind_selected_action(acpibind_dialog_data* d)
{
    if (zd_widget_ilist_selected_get(d->action_list) < 0)
        return nullptr;
    const char* label = zd_widget_ilist_selected_label_get(d->action_list);
    if (blank(label))
        return nullptr;
    for (zd_list_node* gn = zd_list_first(zd_action_groups_get()); gn; gn = gn->next) {
        auto* group = static_cast<const zd_action_group*>(gn->data);
        for (zd_list_node* an = zd_list_first(group ? group->actions : nullptr); an; an = an->next) {
            auto* a = static_cast<const zd_action_description*>(an->data);
            if (a && a->name && std::strcmp(tr(a->name), label) == 0)
                return a;
        }
    }
    return nullptr;
}

void acpibind_selection_clear(acpibind_dialog_data* d)
{
    zd_widget_entry_clear(d->params_entry);
    zd_widget_disabled_set(d->params_entry, 1);
    zd_widget_ilist_unselect(d->action_list);
    zd_widget_disabled_set(d->delete_button, 1);
}

void acpibind_binding_selected(void* data)
{
    acpibind_dialog_data* d = data_of(data);
    zd_widget_entry_clear(d->params_entry);
    const acpi_binding* b = acpibind_selected_binding(d);
    if (!b) {
        zd_widget_disabled_set(d->params_entry, 1);
        zd_widget_disabled_set(d->delete_button, 1);
        return;
    }
    zd_widget_disabled_set(d->delete_button, 0);
    // Without this, a binding with no action or an unknown one would leave the previous binding's
    // action row chosen.
    zd_widget_ilist_unselect(d->action_list);
    choose_action_row(d, b->action);
}

void acpibind_action_selected(void* data)
{
    acpibind_dialog_data* d = data_of(data);
    zd_widget_entry_clear(d->params_entry);
    acpi_binding* b = acpibind_selected_binding(d);
    if (!b) {
        zd_widget_disabled_set(d->params_entry, 1);
        zd_widget_disabled_set(d->delete_button, 1);
        return;
    }
    const zd_action_description* a = acpibind_selected_action(d);
    if (!a) {
        zd_widget_disabled_set(d->params_entry, 1);
        return;
    }
    // Choosing a binding also leads here with its own command already set, and then nothing is
    // written. The helper is used because the binding may have no action.
    if (zd_util_strcmp(b->action, a->command) != 0) {
        zd_stringshare_del(b->action);
        b->action = zd_stringshare_add(a->command);
    }
    // The binding keeps its parameters: the rows name only a command, so
    // a binding's own text must survive its row being chosen for it.
    zd_widget_disabled_set(d->params_entry, !a->editable);
    // An action's fixed parameters are shown in place of the binding's own: "menu_show" with
    // "favorites" shows "main". A binding with "xterm" switched to Hibernate still shows "xterm",
    // in a disabled entry.
    const char* shown;
    if (a->editable)
        shown = b->params ? b->params : example_text(a);
    else if (has_fixed_params(a))
        shown = a->fixed_params;
    else
        shown = b->params ? b->params : example_text(a);
    // Shown, not stored: "exec" without parameters displays "program --option" but is still
    // applied without any until the user types.
    zd_widget_entry_text_set(d->params_entry, shown);
}

void acpibind_params_changed(void* data, void*)
{
    acpibind_dialog_data* d = data_of(data);
    const zd_action_description* a = acpibind_selected_action(d);
    acpi_binding* b = acpibind_selected_binding(d);
    if (!a || !a->editable || !b)
        return;
    const char* text = zd_widget_entry_text_get(d->params_entry);
    if (!text || (b->params && std::strcmp(b->params, text) == 0))
        return;
    const char* old = b->params;
    // The binding gets its new string before the old one is released, so it never points at a
    // released string.
    b->params = zd_stringshare_add(text);
    zd_stringshare_del(old);
}

}  // namespace zdm
