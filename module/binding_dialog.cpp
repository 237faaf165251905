/*
 * Runs the steps both dialogs share, leaving the storage of bindings to the virtual methods. The
 * lists and the entry write what the user chose into binding_value, action_value and params_text,
 * and the row callbacks then act on it. `current` is kept apart from binding_value so that, when
 * another row is chosen, the edits can still be stored in the binding being left. Row values are
 * positions in the working copies, so whatever rebuilds the list has to drop or renew `current`.
 * Edits stay in the working copies until apply writes them out.
 */
#include "binding_dialog.h"

#include <charconv>
#include <cstring>

#include "actions.h"
#include "translate.h"

namespace zdm {

namespace {

// The callbacks must be registered with a BindingDialog pointer, as `this` is in this class; a
// pointer of another type would be cast wrongly.
BindingDialog* dialog_of(void* data)
{
    return static_cast<BindingDialog*>(data);
}

}  // namespace

// Keeps a reference to `look_`, which must therefore outlive the dialog. The widget pointers stay
// null until create_widgets, so methods that touch widgets have to wait for it.
BindingDialog::BindingDialog(zd_config_dialog* cfd_, const BindingDialogLook& look_, const CapturePrompt& prompt)
    : look(look_), cfd(cfd_), binding_value(""), action_value(""), capture(prompt)
{
}

zd_widget* BindingDialog::button(zd_widget* frame, const char* label, const char* icon, zd_widget_cb func,
                                 int col, int row, int span, bool disabled)
{
    // `this` is passed as the callback's first argument, which is what dialog_of casts back.
    zd_widget* b = zd_widget_button_add(canvas, tr(label), icon, func, this, nullptr);
    if (disabled)
        zd_widget_disabled_set(b, 1);
    zd_widget_table_object_append(frame, b, col, row, span, 1, 1, 0, 1, 0);
    return b;
}

zd_widget* BindingDialog::create_widgets(zd_canvas* c)
{
    canvas = c;
    zd_widget* box = zd_widget_list_add(canvas, 0, 1);

    zd_widget* frame = zd_widget_frametable_add(canvas, tr(look.frame_title), 0);
    // The list gets the slot of binding_value to write the chosen row's value to; the action list
    // and the entry below are tied to their members in the same way.
    binding_list = zd_widget_ilist_add(canvas, 32, 32, binding_value.slot());
    zd_widget_size_min_set(binding_list, 200, 200);
    zd_widget_table_object_append(frame, binding_list, 0, 0, 2, 1, 1, 1, 1, 1);
    add_button = button(frame, "Add Binding", look.add_icon,
                        [](void* d, void*) { dialog_of(d)->add_or_modify(true); }, 0, 1, 1, false);
    delete_button = button(frame, "Delete Binding", look.delete_icon,
                           [](void* d, void*) { dialog_of(d)->delete_chosen(); }, 1, 1, 1, true);
    modify_button = button(frame, "Modify Binding", nullptr,
                           [](void* d, void*) { dialog_of(d)->add_or_modify(false); }, 0, 2, 1, true);
    delete_all_button = button(frame, "Delete All", nullptr,
                               [](void* d, void*) { dialog_of(d)->delete_all(); }, 1, 2, 1, true);
    // Its pointer is not kept, since nothing enables or disables this button later.
    button(frame, "Restore Default Bindings", "zandle",
           [](void* d, void*) { dialog_of(d)->restore_defaults(); }, 0, 3, 2, false);
    zd_widget_list_object_append(box, frame, 1, 1, 0.5);

    zd_widget* side = zd_widget_table_add(canvas, 0);
    zd_widget* action_frame = zd_widget_framelist_add(canvas, tr("Action"), 0);
    action_list = zd_widget_ilist_add(canvas, 24, 24, action_value.slot());
    zd_widget_size_min_set(action_list, 200, look.action_list_height);
    zd_widget_framelist_object_append(action_frame, action_list);
    zd_widget_table_object_append(side, action_frame, 0, 0, look.side_columns, 1, 1, 1, 1, 1);
    zd_widget* params_frame = zd_widget_framelist_add(canvas, tr("Action Params"), 0);
    params_entry = zd_widget_entry_add(canvas, params_text.slot(), nullptr, nullptr, nullptr);
    zd_widget_disabled_set(params_entry, 1);
    zd_widget_framelist_object_append(params_frame, params_entry);
    zd_widget_table_object_append(side, params_frame, 0, 1, look.side_columns, 1, 1, 1, 1, 0);
    add_side_widgets(side);
    zd_widget_list_object_append(box, side, 1, 1, 0.5);

    // Comes after the widgets above because refilling the list through Rows uses binding_list and,
    // at its end, sets the state of delete_all_button.
    rebuild();
    // The header rows are kept because action_row needs them to turn an action's position into its
    // row in the list.
    action_headers = action_list_fill(canvas, action_list, [](void* d) { dialog_of(d)->params_update(); }, this);
    zd_dialog_resizable_set(zd_config_dialog_dialog_get(cfd), 1);
    return box;
}

int BindingDialog::apply()
{
    // The edits on the action side are not yet in the working copy, so without this step the
    // configuration would miss the last one.
    commit_current();
    // The grabs are lifted while the bindings behind them are replaced, and taken again from what
    // was written.
    look.ungrab();
    write_config(zd_config_get());
    look.grab();
    zd_config_save_queue();
    return 1;
}

void BindingDialog::params_clear()
{
    zd_widget_entry_clear(params_entry);
    zd_widget_disabled_set(params_entry, 1);
}

// Works from `current` and the list's row count, so call it after both have been brought up to
// date.
void BindingDialog::buttons_update()
{
    zd_widget_disabled_set(delete_all_button, zd_widget_ilist_count(binding_list) == 0);
    zd_widget_disabled_set(modify_button, current.get() == nullptr);
    zd_widget_disabled_set(delete_button, current.get() == nullptr);
    if (look.updates_add_button)
        zd_widget_disabled_set(add_button, 0);
}

// Stores the action side in the current binding's working copy. `lookup` returns pointers to that
// copy's fields, so assigning through them changes the copy itself; with no such copy nothing
// happens.
void BindingDialog::commit_current()
{
    BindingFields b = lookup(current.get());
    if (!b)
        return;
    if (b.context)
        *b.context = context;
    // Without a chosen action the binding keeps its action and parameters.
    if (!action_value.empty())
        action_store(action_value.get(), params_text.get(), b.action, b.params);
}

// A row of the binding list was chosen: the binding that was current
// takes what the action side shows, and the chosen one becomes current
// and shows its action.
void BindingDialog::binding_chosen()
{
    // Must run while `current` still names the old binding. If "k3" was current and "k5" is
    // chosen, binding_value already says "k5", but the action and parameters shown still belong to
    // "k3".
    commit_current();
    current.reset();
    if (!binding_value.empty())
        current = SharedString::ref(binding_value.get());
    buttons_update();
    show_action_of_current();
    context_update();
}

void BindingDialog::show_action_of_current()
{
    // With no binding current the action side is left as it is; callers that want it emptied do so
    // themselves.
    if (!names_binding(current.get()))
        return;
    BindingFields b = lookup(current.get());
    if (!b) {
        zd_widget_ilist_unselect(action_list);
        params_clear();
        return;
    }
    ActionPosition at = action_find(*b.action, *b.params);
    if (at.position < 0) {
        // An action the shell does not list: none is chosen, and the
        // binding keeps its own when it is committed.
        zd_widget_ilist_unselect(action_list);
        action_value = SharedString("");
        zd_widget_entry_clear(params_entry);
        return;
    }
    int r = action_row(action_headers, at.position);
    // Two bindings may share an action but not its parameters. The right row is then chosen
    // already, so the entry is refreshed directly.
    if (zd_widget_ilist_selected_get(action_list) == r)
        params_update();
    else
        zd_widget_ilist_selected_set(action_list, r);
}

// An action row was chosen: the entry shows its fixed parameters, the
// current binding's own, or the example text.
void BindingDialog::params_update()
{
    if (action_value.empty()) {
        zd_widget_disabled_set(params_entry, 1);
        zd_widget_entry_clear(params_entry);
        return;
    }
    ActionRef ref = action_lookup(action_value.get());
    // A value that names no action leaves the entry untouched.
    if (!ref.action)
        return;
    const zd_action_description* a = ref.action;
    auto show = [this](bool disabled, const char* text) {
        zd_widget_disabled_set(params_entry, disabled);
        zd_widget_entry_text_set(params_entry, text);
    };
    // Fixed parameters come first, whatever the current binding holds, and cannot be edited.
    if (has_fixed_params(a))
        return show(true, a->fixed_params);
    // Without a current binding there is nowhere to store parameters, so the example is shown but
    // not editable.
    if (current.empty())
        return show(true, example_text(a));
    zd_widget_disabled_set(params_entry, !a->editable);
    BindingFields b = lookup(current.get());
    if (!b)
        show(true, example_text(a));
    else if (same_text(*b.action, a->command) && !blank(*b.params))
        zd_widget_entry_text_set(params_entry, *b.params);
    else
        zd_widget_entry_text_set(params_entry, example_text(a));
}

void BindingDialog::add_or_modify(bool add)
{
    commit_current();
    adding = add;
    if (!capture.running())
        capture.start(cfd, this);
}

void BindingDialog::delete_chosen()
{
    // Read before the rebuild, which empties the list and with it the selection.
    int r = zd_widget_ilist_selected_get(binding_list);
    if (!names_binding(binding_value.get()))
        return;
    erase(binding_value.get());
    rebuild();
    int rows = zd_widget_ilist_count(binding_list);
    // Deleting the last of 8 rows has r = 7 and leaves 7 rows, so r becomes 6. An emptied list
    // gives -1, which ends in show_no_binding.
    if (r >= rows)
        r = rows - 1;
    // After the rebuild the old value may name a different binding: with "k3" deleted, the next
    // one can become "k3". Left set, `current` would let binding_chosen commit the deleted
    // binding's action into it.
    current.reset();
    // A header row cannot be chosen: take the first binding under it.
    if (r >= 0 && zd_widget_ilist_nth_is_header(binding_list, r))
        r++;
    // With rows header, binding, binding, header, binding, deleting row 2 brings the second header
    // to row 2, so row 3 is chosen. If no row follows a header, r equals `rows` and nothing is
    // chosen.
    if (r >= 0 && r < rows) {
        zd_widget_ilist_selected_set(binding_list, r);
        zd_widget_ilist_nth_show(binding_list, r, 0);
    } else {
        show_no_binding();
    }
}

void BindingDialog::delete_all()
{
    clear_bindings();
    current.reset();
    // Row numbers are cleared by hand because no Rows object, which would do it, is made here.
    // row_of then gives -1 for every index.
    rows_[0].clear();
    rows_[1].clear();
    zd_widget_ilist_clear(binding_list);
    zd_widget_ilist_go(binding_list);
    show_no_binding();
}

// The edits are dropped, the current binding's included: nothing is
// committed first.
void BindingDialog::restore_defaults()
{
    clear_bindings();
    append_defaults();
    // The old value could name one of the defaults after the rebuild, and a later commit would
    // overwrite it with what the action side showed.
    current.reset();
    rebuild();
    buttons_update();
    context_update();
    zd_widget_ilist_unselect(action_list);
    params_clear();
}

// Nothing current: no action chosen, no parameters to edit.
void BindingDialog::show_no_binding()
{
    zd_widget_ilist_unselect(action_list);
    params_clear();
    // Both callers reset `current` first, so Modify and Delete come out disabled here.
    buttons_update();
    context_update();
}

bool BindingDialog::names_binding(const char* value) const
{
    // strchr also finds the terminating zero of a string, so an empty value would match without
    // the first test. With the letters "mw", "w2" names a binding and "k3" does not.
    return !blank(value) && std::strchr(look.value_letters, value[0]);
}

int BindingDialog::row_of(char letter, size_t index) const
{
    // The first of the value letters selects list 0 and any other letter list 1; Rows::binding
    // chooses in the same way, and the two must agree.
    const std::vector<int>& rows = rows_[letter == look.value_letters[0] ? 0 : 1];
    return index < rows.size() ? rows[index] : -1;
}

BindingDialog::Rows::Rows(BindingDialog& d) : d_(d)
{
    // Frozen before the clearing, so that the whole refill happens within one freeze.
    frozen_.emplace(d.canvas, d.binding_list);
    zd_widget_ilist_clear(d.binding_list);
    d.rows_[0].clear();
    d.rows_[1].clear();
}

BindingDialog::Rows::~Rows()
{
    // The list is finished while still frozen, then thawed. The explicit reset is needed for that
    // order: as a member, frozen_ would otherwise be released after the button is set.
    zd_widget_ilist_go(d_.binding_list);
    frozen_.reset();
    zd_widget_disabled_set(d_.delete_all_button, count_ == 0);
}

void BindingDialog::Rows::header(const char* text)
{
    zd_widget_ilist_header_append(d_.binding_list, nullptr, text);
    // Headers take up rows as well: after one header, the first binding is row 1 although its
    // index is 0.
    count_++;
}

void BindingDialog::Rows::binding(zd_widget* icon, const char* label, char letter)
{
    // The size of this vector is the next index, so a rebuild has to add its rows in the order of
    // the working copies, without skipping one.
    std::vector<int>& rows = d_.rows_[letter == d_.look.value_letters[0] ? 0 : 1];
    // The letter and the decimal index, cut to the dialog's buffer.
    char value[32] = {letter};
    // to_chars writes no terminating zero. The array is zero-filled from its initialiser and the
    // last byte is kept out of reach, so the text ends properly.
    std::to_chars(value + 1, value + sizeof value - 1, rows.size());
    // value_size includes the terminating zero, so a size of 8 keeps at most 7 characters; it must
    // be at least 1.
    if (d_.look.value_size < sizeof value)
        value[d_.look.value_size - 1] = '\0';
    zd_widget_ilist_append(d_.binding_list, icon, label, [](void* d) { dialog_of(d)->binding_chosen(); }, &d_,
                           value);
    // Added after the value was made from the size, so the third binding of a list has index 2 and
    // its row is stored at rows[2].
    rows.push_back(count_++);
}

std::string modifier_text(unsigned modifiers, const ModifierName (&names)[4], bool translated)
{
    std::string s;
    for (const ModifierName& n : names) {
        if (!(modifiers & n.bit))
            continue;
        // Tests the text so far and not the position in `names`, so skipped modifiers leave no
        // stray separator: the bits of the first and third give two names with one " + " between
        // them.
        if (!s.empty())
            s += " + ";
        s += translated ? tr(n.name) : n.name;
    }
    return s;
}

}  // namespace zdm
