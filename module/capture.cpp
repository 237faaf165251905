/*
 * Runs one trigger capture from prompt to cleanup, as the table in spec_ directs. start() fills
 * prompt_, window_ and handlers_, and end() empties them again, so end() has nothing to do when no
 * capture runs. A handler may call end() itself, as the key capture does once a key press settles
 * it.
 */
#include "capture.h"

#include "translate.h"

namespace zdm {

void Capture::start(zd_config_dialog* owner, void* data)
{
    zd_manager* man = zd_manager_current_get();
    zd_container* con = zd_container_current_get(man);
    prompt_ = zd_dialog_new(con, "ZD", spec_.dialog_class);
    if (!prompt_)
        return;
    zd_dialog_title_set(prompt_, tr(spec_.title));
    zd_dialog_icon_set(prompt_, spec_.icon, 48);
    zd_dialog_text_set(prompt_, tr(spec_.text));
    zd_win* win = zd_dialog_win_get(prompt_);
    zd_win_centered_set(win, 1);
    zd_win_borderless_set(win, 1);

    int w = 1, h = 1;
    if (spec_.whole_screen)
        zd_manager_size_get(man, &w, &h);
    window_ = zd_x_window_input_new(zd_manager_root_get(man), 0, 0, w, h);
    // X grants a grab only on a viewable window, so the window is shown first.
    zd_x_window_show(window_);
    zd_grabinput_get(window_, 0, window_);

    // Five slots leave room for four handlers: the key capture fills four, and the zeroed fifth
    // ends the loop.
    for (auto* h = spec_.handlers; h->func; h++)
        handlers_.push_back(zd_event_handler_add(h->type, h->func, h->with_data ? data : nullptr));
    if (spec_.freezes_hardware_events)
        zd_acpi_events_freeze();

    zd_dialog_show(prompt_);
    zd_x_icccm_transient_for_set(zd_win_xwin_get(win),
                                 zd_win_xwin_get(zd_dialog_win_get(zd_config_dialog_dialog_get(owner))));
}

void Capture::release_window()
{
    if (window_) {
        zd_grabinput_release(window_, window_);
        zd_x_window_free(window_);
    }
    // end() can get here twice; the zero makes the second call do nothing.
    window_ = 0;
}

void Capture::end()
{
    for (zd_event_handler* h : handlers_)
        if (h)
            zd_event_handler_del(h);
    handlers_.clear();
    if (!spec_.prompt_goes_first)
        release_window();
    // The freeze was taken only once the prompt existed.
    if (prompt_) {
        zd_object_del(prompt_);
        prompt_ = nullptr;
        if (spec_.freezes_hardware_events)
            zd_acpi_events_thaw();
    }
    release_window();
}

}  // namespace zdm
