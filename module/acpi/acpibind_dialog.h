// The hardware-event bindings dialog: its data and the operations its
// parts share (the binding list, choosing, the capture).
#pragma once

#include <vector>

#include "records.h"
#include "shared_string.h"
#include "zandle.h"

namespace zdm {

using AcpiBinding = WorkingCopy<acpi_binding>;

// The icon of the dialog and of its capture prompt.
inline constexpr const char* acpibind_icon = "preferences-system-power-management";

struct acpibind_dialog_data {
    explicit acpibind_dialog_data(zd_config_dialog* cfd);
    acpibind_dialog_data(const acpibind_dialog_data&) = delete;
    acpibind_dialog_data& operator=(const acpibind_dialog_data&) = delete;
    // Closing the dialog ends a running capture.
    ~acpibind_dialog_data();
    zd_widget* create_widgets(zd_canvas* canvas);
    int apply();

    std::vector<AcpiBinding> acpi_bindings;  // working copies, in configuration order
    zd_widget* binding_list = nullptr;
    zd_widget* action_list = nullptr;
    zd_widget* params_entry = nullptr;
    zd_widget* add_button = nullptr;
    zd_widget* delete_button = nullptr;
    SharedString binding_value;  // written by the binding list
    zd_config_dialog* const cfd;
};

// The label of an event row; none for type 0, which shows no label.
const char* acpibind_event_label(int type, int status);

// Refills the binding list from the working copies, in their order, and
// forgets the chosen row (its number no longer names a binding).
void acpibind_list_rebuild(acpibind_dialog_data* d);
// Gives a list the minimum size both lists share.
void acpibind_list_min_size(zd_widget* list);

// The binding the chosen row names, or none.
acpi_binding* acpibind_selected_binding(acpibind_dialog_data* d);
// The action whose display name the chosen action row shows, or none.
const zd_action_description* acpibind_selected_action(acpibind_dialog_data* d);

// Row handlers of the two lists and the entry's change handler.
void acpibind_binding_selected(void* data);
void acpibind_action_selected(void* data);
void acpibind_params_changed(void* data, void* data2);
// No binding chosen: the entry cleared and disabled, no action chosen,
// Delete disabled.
void acpibind_selection_clear(acpibind_dialog_data* d);

// The capture of a hardware event; one at most for the whole module.
bool acpibind_capture_running();
void acpibind_capture_start(acpibind_dialog_data* d);
// Ends a running capture: handlers, grab, window and prompt go, and the
// shell handles hardware events again. Nothing happens when none runs.
void acpibind_capture_end();
int acpibind_on_key_down(void* data, int type, void* event);
int acpibind_on_acpi_event(void* data, int type, void* event);

}  // namespace zdm
