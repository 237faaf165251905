// The binding list of the hardware-event dialog: event labels, rows in
// the order of the working copies, and the binding a row value names.
#include <cstdio>

#include "acpibind_dialog.h"
#include "frozen_list.h"
#include "translate.h"

namespace zdm {

const char* acpibind_event_label(int type, int status)
{
    switch (type) {
    case 0:
        return nullptr;
    case 1:
        if (status == 0)
            return tr("AC Adapter Unplugged");
        if (status == 1)
            return tr("AC Adapter Plugged");
        return tr("Ac Adapter");
    case 2:
        return tr("Battery");
    case 3:
        return tr("Button");
    case 4:
        return tr("Fan");
    case 5:
        if (status == 0)
            return tr("Lid Unknown");
        if (status == 1)
            return tr("Lid Closed");
        if (status == 2)
            return tr("Lid Opened");
        return tr("Lid");
    case 6:
        return tr("Power Button");
    case 7:
        return tr("Processor");
    case 8:
        return tr("Sleep Button");
    case 9:
        return tr("Thermal");
    case 10:
        return tr("Video");
    case 11:
        return tr("Wifi");
    case 12:
        return tr("Hibernate");
    case 13:
        return tr("Zoom Out");
    case 14:
        return tr("Zoom In");
    case 15:
        return tr("Brightness Down");
    case 16:
        return tr("Brightness Up");
    case 17:
        return tr("Assist");
    case 18:
        return tr("S1");
    case 19:
        return tr("Vaio");
    default:
        return tr("Unknown");
    }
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
    int i = -1;
    if (blank(value) || std::sscanf(value, "%d", &i) != 1 || i < 0 ||
        static_cast<size_t>(i) >= d->acpi_bindings.size())
        return nullptr;
    return d->acpi_bindings[static_cast<size_t>(i)].get();
}

}  // namespace zdm
