// The binding list of the hardware-event dialog: event labels, rows in
// the order of the working copies, and the binding a row value names.
#include <cstdio>
#include <iterator>

#include "acpibind_dialog.h"
#include "frozen_list.h"
#include "row_value.h"
#include "translate.h"

namespace zdm {

const char* acpibind_event_label(int type, int status)
{
    static const char* const by_type[] = {
        nullptr, "Ac Adapter", "Battery", "Button", "Fan", "Lid", "Power Button", "Processor",
        "Sleep Button", "Thermal", "Video", "Wifi", "Hibernate", "Zoom Out", "Zoom In",
        "Brightness Down", "Brightness Up", "Assist", "S1", "Vaio",
    };
    // The AC adapter and the lid name their state.
    static const char* const ac_adapter[] = {"AC Adapter Unplugged", "AC Adapter Plugged"};
    static const char* const lid[] = {"Lid Unknown", "Lid Closed", "Lid Opened"};
    if (type == 1 && status >= 0 && status < 2)
        return tr(ac_adapter[status]);
    if (type == 5 && status >= 0 && status < 3)
        return tr(lid[status]);
    if (type < 0 || type >= static_cast<int>(std::size(by_type)))
        return tr("Unknown");
    return by_type[type] ? tr(by_type[type]) : nullptr;
}

void acpibind_list_min_size(zd_widget* list)
{
    int w = 0;
    zd_widget_size_min_get(list, &w, nullptr);
    const int least = static_cast<int>(zd_scale * 160);
    zd_widget_size_min_set(list, w < least ? least : w, 200);
}

void acpibind_list_rebuild(acpibind_dialog_data* d)
{
    FrozenList frozen(zd_widget_canvas_get(d->binding_list), d->binding_list);
    zd_widget_ilist_clear(d->binding_list);
    // The rows are renumbered: a remembered value would name another
    // binding, or none.
    d->binding_value.reset();
    for (size_t i = 0; i < d->acpi_bindings.size(); i++) {
        const acpi_binding* b = d->acpi_bindings[i].get();
        char value[32];
        std::snprintf(value, sizeof value, "%zu", i);
        zd_widget_ilist_append(d->binding_list, nullptr, acpibind_event_label(b->type, b->status),
                               acpibind_binding_selected, d, value);
    }
    zd_widget_ilist_go(d->binding_list);
    acpibind_list_min_size(d->binding_list);
}

acpi_binding* acpibind_selected_binding(acpibind_dialog_data* d)
{
    const char* value = d->binding_value.get();
    std::optional<size_t> i = value ? parse_index(value) : std::nullopt;
    return i && *i < d->acpi_bindings.size() ? d->acpi_bindings[*i].get() : nullptr;
}

}  // namespace zdm
