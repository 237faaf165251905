// The mouse bindings dialog: its opener, working copies of the shell's
// mouse and wheel bindings, the context radios, and what it shows
// differently from the key dialog.
#include "mousebind_dialog.h"

#include "config_view.h"
#include "openers.h"
#include "row_value.h"
#include "translate.h"

namespace zdm {

namespace {

// The value letters match those binding() parses: "m" for mouse rows, "w" for wheel rows. The grab
// pair brackets the replacement of the live bindings: the apply test sees the ungrab before the
// first deletion and the grab after the last addition.
const BindingDialogLook mouse_look = {
    .frame_title = "Mouse Bindings",
    .add_icon = nullptr,
    .delete_icon = nullptr,
    .action_list_height = 200,
    .side_columns = 3,
    .value_letters = "mw",
    .value_size = 10,
    .updates_add_button = false,
    .ungrab = zd_border_button_bindings_ungrab_all,
    .grab = zd_border_button_bindings_grab_all,
};

// The label is only marked for translation in the table and goes through tr() when the radio is
// made. col and row place it in a three by three grid.
struct ContextRadio {
    const char* label;
    int value;
    int col, row;
};

// In the order of mousebind_dialog_data::context_radios; "Any" first, so
// it is the one chosen when nothing else matches.
const ContextRadio radio_table[mousebind_context_count] = {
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

}  // namespace

// Edits go to these copies and reach the configuration only through write_config(), so closing
// without apply leaves it as it was. Without a configuration both lists stay empty.
mousebind_dialog_data::mousebind_dialog_data(zd_config_dialog* cfd) : BindingDialog(cfd, mouse_look, mousebind_capture)
{
    if (zd_config* config = zd_config_get()) {
        copy_config_list(config->mouse_bindings, mouse_bindings);
        copy_config_list(config->wheel_bindings, wheel_bindings);
    }
}

// Row values are positions, not identities: "m2" is mouse_bindings[2] at this moment, so a value
// goes stale once a sort or an erase moves entries. Another letter or an index past the end gives
// null.
BindingRef mousebind_dialog_data::binding(const char* value)
{
    auto nth = [value](auto& list, char letter) -> decltype(list[0].get()) {
        std::optional<size_t> i = parse_index(value, letter);
        return i && *i < list.size() ? list[*i].get() : nullptr;
    };
    return BindingRef{nth(mouse_bindings, 'm'), nth(wheel_bindings, 'w')};
}

// Hands out pointers into the working copy, so a write through them changes the binding itself. An
// unmatched value gives empty fields, which test false.
BindingFields mousebind_dialog_data::lookup(const char* value)
{
    BindingRef b = binding(value);
    if (b.mouse)
        return {&b.mouse->context, &b.mouse->action, &b.mouse->params};
    if (b.wheel)
        return {&b.wheel->context, &b.wheel->action, &b.wheel->params};
    return {};
}

// Later entries move down one index, so the rows must be rebuilt before their values are used
// again. An unmatched value erases nothing.
void mousebind_dialog_data::erase(const char* value)
{
    BindingRef b = binding(value);
    if (b.mouse)
        mouse_bindings.erase(mouse_bindings.begin() + index_of(mouse_bindings, b.mouse));
    if (b.wheel)
        wheel_bindings.erase(wheel_bindings.begin() + index_of(wheel_bindings, b.wheel));
}

void mousebind_dialog_data::clear_bindings()
{
    mouse_bindings.clear();
    wheel_bindings.clear();
}

void mousebind_dialog_data::write_config(zd_config* config)
{
    replace_config_list(config->mouse_bindings, mouse_bindings);
    replace_config_list(config->wheel_bindings, wheel_bindings);
}

void mousebind_dialog_data::add_side_widgets(zd_widget* side)
{
    zd_widget* frame = zd_widget_frametable_add(canvas, tr("Action Context"), 1);
    // The group gets the address of the context field, through which a picked radio's value
    // reaches the dialog.
    zd_radio_group* group = zd_widget_radio_group_new(canvas, &context);
    for (int i = 0; i < mousebind_context_count; i++) {
        const ContextRadio& c = radio_table[i];
        zd_widget* r = zd_widget_radio_add(canvas, tr(c.label), c.value, group);
        zd_widget_disabled_set(r, 1);
        zd_widget_table_object_append(frame, r, c.col, c.row, 1, 1, 1, 1, 1, 1);
        // Kept at its index in radio_table, which is how context_update() pairs radios with
        // values.
        context_radios[i] = r;
    }
    zd_widget_table_object_append(side, frame, 0, 2, 3, 1, 1, 1, 1, 0);
}

// "Any" chosen and every radio disabled, unless a binding is current: then
// all are enabled and its context is chosen.
void mousebind_dialog_data::context_update()
{
    // Chosen before the search, because a context that no radio carries finds no match below and
    // must leave "Any" standing, not the previous binding's radio.
    zd_widget_radio_toggle_set(context_radios[0], 1);
    for (zd_widget* r : context_radios)
        zd_widget_disabled_set(r, 1);
    BindingFields b = lookup(current.get());
    if (!b)
        return;
    for (zd_widget* r : context_radios)
        zd_widget_disabled_set(r, 0);
    for (int i = 0; i < mousebind_context_count; i++)
        if (radio_table[i].value == *b.context)
            zd_widget_radio_toggle_set(context_radios[i], 1);
}

}  // namespace zdm

// Exported under its unmangled C name, so it can be looked up by name. The second argument is
// ignored.
extern "C" __attribute__((visibility("default"))) zd_config_dialog*
zd_int_config_mousebindings(zd_container* container, const char*)
{
    static const zdm::DialogIdentity id = {"Mouse Bindings Settings", "keyboard_and_mouse/mouse_bindings",
                                           "preferences-desktop-mouse", 0};
    return zdm::open_config_dialog<zdm::mousebind_dialog_data>(container, id);
}
