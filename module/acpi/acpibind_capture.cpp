// Capturing a hardware event for the hardware-event dialog: a borderless
// prompt, a 1x1 input-only window that holds the pointer and keyboard
// grab, a key handler for Escape and a handler that takes the first
// hardware event. The shell's own handling of hardware events is frozen
// meanwhile, so closing the lid to bind it does not also suspend.
#include <cstring>
#include <vector>

#include "acpibind_dialog.h"
#include "translate.h"

namespace zdm {

namespace {

// One capture for the whole module: only one hardware-event dialog can be
// open.
struct acpibind_capture {
    std::vector<zd_event_handler*> handlers;  // key-down, then hardware event
    zd_xwin window = 0;
    zd_dialog* prompt = nullptr;  // exists exactly while a capture runs
};

acpibind_capture capture;

}  // namespace

bool acpibind_capture_running()
{
    // The prompt, not the window: a capture whose window could not be
    // made still runs and must not be started twice.
    return capture.prompt != nullptr;
}

void acpibind_capture_start(acpibind_dialog_data* d)
{
    zd_manager* man = zd_manager_current_get();
    zd_container* con = zd_container_current_get(man);
    capture.prompt = zd_dialog_new(con, "ZD", "_acpibind_getbind_dialog");
    if (!capture.prompt)
        return;
    zd_dialog_title_set(capture.prompt, tr("ACPI Binding"));
    zd_dialog_icon_set(capture.prompt, acpibind_icon, 48);
    zd_dialog_text_set(capture.prompt,
                       tr("Please trigger the ACPI event you wish to bind to, "
                          "<br><br>or <hilight>Escape</hilight> to abort."));
    zd_win* win = zd_dialog_win_get(capture.prompt);
    zd_win_centered_set(win, 1);
    zd_win_borderless_set(win, 1);

    capture.window = zd_x_window_input_new(zd_manager_root_get(man), 0, 0, 1, 1);
    zd_x_window_show(capture.window);
    zd_grabinput_get(capture.window, 0, capture.window);

    capture.handlers.push_back(zd_event_handler_add(ZD_EVENT_KEY_DOWN, acpibind_on_key_down, d));
    capture.handlers.push_back(zd_event_handler_add(ZD_EVENT_ACPI, acpibind_on_acpi_event, d));
    zd_acpi_events_freeze();

    zd_dialog_show(capture.prompt);
    zd_x_icccm_transient_for_set(zd_win_xwin_get(win),
                                 zd_win_xwin_get(zd_dialog_win_get(zd_config_dialog_dialog_get(d->cfd))));
}

void acpibind_capture_end()
{
    for (zd_event_handler* h : capture.handlers)
        if (h)
            zd_event_handler_del(h);
    capture.handlers.clear();
    if (capture.window) {
        zd_grabinput_release(capture.window, capture.window);
        zd_x_window_free(capture.window);
    }
    capture.window = 0;
    // The freeze was taken only once the prompt existed.
    if (capture.prompt) {
        zd_object_del(capture.prompt);
        capture.prompt = nullptr;
        zd_acpi_events_thaw();
    }
}

int acpibind_on_key_down(void* data, int, void* event)
{
    auto* ev = static_cast<const zd_event_key*>(event);
    // Escape ends the capture whatever modifiers are held; every other key
    // is ignored, so the capture waits for its hardware event.
    if (ev && ev->window == capture.window && data && ev->keyname &&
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
    AcpiBindingPtr b = new_record<acpi_binding>();
    if (b && ev) {
        b->context = ZD_BINDING_CONTEXT_NONE;
        b->type = ev->type;
        b->status = ev->status;
        b->action = zd_stringshare_add("dim_screen");
        d->acpi_bindings.push_back(std::move(b));
    }
    // The rebuilt list has no chosen row; the user chooses the new one to
    // give it another action.
    acpibind_selection_clear(d);
    acpibind_list_rebuild(d);
    return 0;
}

}  // namespace zdm
