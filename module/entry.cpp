// The module's entry points: registering the "Input" category and its
// three dialogs in the settings registry, and taking them out again.
#include "openers.h"
#include "translate.h"
#include "zandle.h"

namespace {

const char* const category = "keyboard_and_mouse";
const char* const key_item = "keyboard_and_mouse/key_bindings";
const char* const mouse_item = "keyboard_and_mouse/mouse_bindings";
const char* const acpi_item = "keyboard_and_mouse/acpi_bindings";

// The hardware-event dialog is identified by a class of its own, not by
// its registry path.
const char* const acpi_class = "advanced/acpi_bindings";

void close_all(const char* class_name)
{
    while (zd_config_dialog* cfd = zd_config_dialog_get("ZD", class_name))
        zd_object_del(cfd);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) zd_module_api zd_modapi = {ZD_MODULE_API_VERSION,
                                                                  "Settings - Input Controls"};

__attribute__((visibility("default"))) void* zd_modapi_init(zd_module* m)
{
    zd_configure_registry_category_add(category, 40, zdm::tr("Input"), nullptr,
                                       "preferences-behavior");
    zd_configure_registry_item_add(key_item, 10, zdm::tr("Keys"), nullptr,
                                   "preferences-desktop-keyboard-shortcuts",
                                   zd_int_config_keybindings);
    zd_configure_registry_item_add(mouse_item, 20, zdm::tr("Mouse Buttons"), nullptr,
                                   "preferences-desktop-mouse", zd_int_config_mousebindings);
    zd_configure_registry_item_add(acpi_item, 30, zdm::tr("Hardware Switches"), nullptr,
                                   "preferences-system-power-management",
                                   zd_int_config_acpibindings);
    zd_module_delayed_set(m, 1);
    return m;
}

__attribute__((visibility("default"))) int zd_modapi_shutdown(zd_module*)
{
    // Every dialog goes before any registry entry, so no open dialog ever
    // belongs to an entry that is gone.
    close_all(acpi_class);
    close_all(mouse_item);
    close_all(key_item);
    zd_configure_registry_item_del(acpi_item);
    zd_configure_registry_item_del(mouse_item);
    zd_configure_registry_item_del(key_item);
    zd_configure_registry_category_del(category);
    return 1;
}

__attribute__((visibility("default"))) int zd_modapi_save(zd_module*)
{
    return 1;
}

}  // extern "C"
