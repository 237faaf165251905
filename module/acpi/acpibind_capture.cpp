// Capturing a hardware event for the hardware-event dialog: a borderless
// prompt, a 1x1 input-only window that holds the pointer and keyboard
// grab, a key handler for Escape and a handler that takes the first
// hardware event. The shell's own handling of hardware events is frozen
// meanwhile, so closing the lid to bind it does not also suspend.
#include <cstring>

#include "acpibind_dialog.h"
#include "capture.h"

namespace zdm {

namespace {

const CapturePrompt acpi_prompt = {
    .dialog_class = "_acpibind_getbind_dialog",
    .title = "ACPI Binding",
    .icon = acpibind_icon,
    .text = "Please trigger the ACPI event you wish to bind to, <br><br>or <hilight>Escape</hilight> to abort.",
    .handlers = {{ZD_EVENT_KEY_DOWN, acpibind_on_key_down, true}, {ZD_EVENT_ACPI, acpibind_on_acpi_event, true}},
    .whole_screen = false,
    .freezes_hardware_events = true,
    .prompt_goes_first = false,
};

// One capture for the whole module: only one hardware-event dialog can be
// open.
Capture capture(acpi_prompt);

}  // namespace

bool acpibind_capture_running()
{
    return capture.running();
}

void acpibind_capture_start(acpibind_dialog_data* d)
{
    capture.start(d->cfd, d);
}

void acpibind_capture_end()
{
    capture.end();
}

int acpibind_on_key_down(void* data, int, void* event)
{
    auto* ev = static_cast<const zd_event_key*>(event);
    // Escape ends the capture whatever modifiers are held; every other key
    // is ignored, so the capture waits for its hardware event.
    if (ev && ev->window == capture.window() && data && ev->keyname &&
        std::strcmp(ev->keyname, "Escape") == 0)
        acpibind_capture_end();
    return 1;
}

int acpibind_on_acpi_event(void* data, int, void* event)
{
    auto* d = static_cast<acpibind_dialog_data*>(data);
    if (!d)
        return 1;
    auto* ev = static_cast<const zd_event_acpi*>(event);
    acpibind_capture_end();
    if (ev) {
        acpi_binding& b = *d->acpi_bindings.emplace_back();
        b.context = ZD_BINDING_CONTEXT_NONE;
        b.type = ev->type;
        b.status = ev->status;
        b.action = zd_stringshare_add("dim_screen");
    }
    // The rebuilt list has no chosen row; the user chooses the new one to
    // give it another action.
    acpibind_selection_clear(d);
    acpibind_list_rebuild(d);
    return 0;
}

}  // namespace zdm
