// The key bindings dialog: its opener, working copies of the shell's key
// bindings, and where it looks different from the mouse dialog.
#include "keybind_dialog.h"

#include "config_view.h"
#include "openers.h"
#include "row_value.h"

namespace zdm {

namespace {

const BindingDialogLook key_look = {
    .frame_title = "Key Bindings",
    .add_icon = "list-add",
    .delete_icon = "list-remove",
    .action_list_height = 280,
    .side_columns = 1,
    .value_letters = "k",
    .value_size = 64,
    .updates_add_button = true,
    .ungrab = zd_managers_keys_ungrab,
    .grab = zd_managers_keys_grab,
};

}  // namespace

keybind_dialog_data::keybind_dialog_data(zd_config_dialog* cfd) : BindingDialog(cfd, key_look, keybind_capture)
{
    zd_config* config = zd_config_get();
    copy_config_list(config ? config->key_bindings : nullptr, key_bindings);
}

key_binding* keybind_dialog_data::binding(const char* value)
{
    std::optional<size_t> i = parse_index(value, 'k');
    return i && *i < key_bindings.size() ? key_bindings[*i].get() : nullptr;
}

BindingFields keybind_dialog_data::lookup(const char* value)
{
    key_binding* b = binding(value);
    return b ? BindingFields{nullptr, &b->action, &b->params} : BindingFields{};
}

void keybind_dialog_data::erase(const char* value)
{
    if (key_binding* b = binding(value))
        key_bindings.erase(key_bindings.begin() + index_of(key_bindings, b));
}

void keybind_dialog_data::write_config(zd_config* config)
{
    replace_config_list(config->key_bindings, key_bindings);
}

}  // namespace zdm

extern "C" __attribute__((visibility("default"))) zd_config_dialog*
zd_int_config_keybindings(zd_container* container, const char* params)
{
    using namespace zdm;
    static const DialogIdentity id = {"Key Bindings Settings", "keyboard_and_mouse/key_bindings",
                                      "preferences-desktop-keyboard-shortcuts", ZD_CONFIG_VIEW_APPLY_ALWAYS};
    zd_config_dialog* cfd = open_config_dialog<keybind_dialog_data>(container, id);
    if (cfd && !blank(params)) {
        // The dialog opens straight into capturing a key, for a binding
        // that runs "exec" with these parameters.
        auto* d = static_cast<keybind_dialog_data*>(zd_config_dialog_data_get(cfd));
        d->open_params = params;
        d->add_or_modify(true);
    }
    return cfd;
}
