// X windows, the input grab, main-loop event handlers and the delivery of
// key, button, wheel and hardware events.
#include <algorithm>

#include "state.h"

namespace zdh {

// Models X windows as numbered records and sends input events through a list of handlers. An event
// is addressed to the window the caller names, or else to the grab or the root, written to the
// call log and offered to the handlers of its type until one takes it. Windows, the grab, the
// handlers and the hardware-event freeze count live in the shared state, which both the zd_
// functions and the zdh helpers use. Window ids come from a rising counter, so an id is not handed
// out again after its window is freed.
zd_xwin new_xwin(zd_xwin parent, int x, int y, int w, int h, bool input_only)
{
    State& st = state();
    zd_xwin id = st.next_xwin++;
    st.windows[id] = XWindow{parent, x, y, w, h, input_only, false, 0};
    return id;
}

// Removes the window record. The grab fields are not cleared here, so a grab on this window stays
// recorded until it is released with the same pair of ids.
void free_xwin(zd_xwin id)
{
    State& st = state();
    if (!st.windows.erase(id))
        error("freeing an X window that does not exist");
    if (st.grab_pointer == id || st.grab_keyboard == id)
        error("X window destroyed while it holds the grab");
}

zd_xwin root_window()
{
    return state().manager.root;
}

// The size is kept twice, in the manager and in the root window's record, and both must change
// together.
void set_manager_size(int w, int h)
{
    State& st = state();
    st.manager.w = w;
    st.manager.h = h;
    st.windows[st.manager.root].w = w;
    st.windows[st.manager.root].h = h;
}

std::vector<zd_xwin> input_windows()
{
    std::vector<zd_xwin> out;
    for (auto& [id, w] : state().windows)
        if (w.input_only)
            out.push_back(id);
    return out;
}

// An unknown window gives a default WindowInfo and no error.
WindowInfo window_info(zd_xwin win)
{
    auto& windows = state().windows;
    auto it = windows.find(win);
    if (it == windows.end())
        return WindowInfo{};
    const XWindow& w = it->second;
    return WindowInfo{w.parent, w.x, w.y, w.w, w.h, w.mapped, w.transient_for};
}

zd_xwin grab_pointer()
{
    return state().grab_pointer;
}

zd_xwin grab_keyboard()
{
    return state().grab_keyboard;
}

int acpi_frozen()
{
    return state().acpi_freeze;
}

int handler_count()
{
    const auto& hs = state().handlers;
    // A handler deleted during a dispatch stays in the list, marked dead, until the dispatch ends,
    // so the list's size could be too high.
    return static_cast<int>(std::count_if(hs.begin(), hs.end(), [](auto& h) { return h->alive; }));
}

int handler_count(int type)
{
    const auto& hs = state().handlers;
    return static_cast<int>(std::count_if(hs.begin(), hs.end(),
                                          [type](auto& h) { return h->alive && h->type == type; }));
}

// Runs the live handlers of `type` in order until one takes the event;
// handlers may add or delete handlers while this runs. True when the event
// was passed on by all of them.
static bool dispatch(int type, void* event)
{
    State& st = state();
    // While this count is above 0, zd_event_handler_del marks handlers dead and does not free
    // them, which keeps the pointers collected below valid. It is a count because a handler can
    // cause another event to be dispatched.
    st.dispatching++;
    // Working from a copy lets handlers grow the list during the loop. A handler added meanwhile
    // does not get this event.
    std::vector<zd_event_handler*> order;
    for (auto& h : st.handlers)
        if (h->type == type)
            order.push_back(h.get());
    bool passed = true;
    for (zd_event_handler* h : order) {
        // An earlier handler may have deleted this one after the copy was made.
        if (!h->alive)
            continue;
        // A result of 0 means that the handler took the event, and the remaining ones do not see
        // it.
        if (!h->func(const_cast<void*>(h->data), type, event)) {
            passed = false;
            break;
        }
    }
    // Dead handlers are freed by the outermost dispatch. In a nested one the count goes from 2 to
    // 1 and nothing is freed, as the outer loop may still hold pointers to them.
    if (--st.dispatching == 0)
        std::erase_if(st.handlers, [](auto& h) { return !h->alive; });
    return passed;
}

// Chooses the window an event reports: the one given, else the one holding the grab, else the
// root. With no window given and a grab on 7 the result is 7.
static zd_xwin target(zd_xwin window, zd_xwin grab)
{
    if (window)
        return window;
    return grab ? grab : state().manager.root;
}

void key(const std::string& keyname, unsigned modifiers, const char* string, zd_xwin window)
{
    // The key symbol follows Shift for letters, as the toolkit reports it.
    std::string sym = keyname;
    // Only single lowercase letters change: "a" with Shift gives the symbol "A", while "Return"
    // stays as it is. The event's keyname keeps the unshifted name.
    if ((modifiers & ZD_BINDING_MODIFIER_SHIFT) && sym.size() == 1 && sym[0] >= 'a' && sym[0] <= 'z')
        sym[0] = static_cast<char>(sym[0] - 'a' + 'A');
    zd_event_key ev{};
    // The event borrows these strings, so a handler that wants to keep them must copy them.
    ev.keyname = keyname.c_str();
    ev.key = sym.c_str();
    ev.string = string;
    ev.window = target(window, state().grab_keyboard);
    ev.modifiers = modifiers;
    call("event key ", keyname, " ", std::to_string(modifiers));
    dispatch(ZD_EVENT_KEY_DOWN, &ev);
}

// Sends a ready-made event as it is: the window and the key symbol are taken from ev and not
// worked out as in key().
void deliver_key(const zd_event_key& ev)
{
    call("event key ", ev.keyname ? ev.keyname : "(none)", " ", std::to_string(ev.modifiers));
    // Handlers get a writable pointer, so they are given a copy and the caller's event stays
    // unchanged.
    zd_event_key copy = ev;
    dispatch(ZD_EVENT_KEY_DOWN, &copy);
}

static void button_event(int type, const char* name, int b, unsigned modifiers, zd_xwin window)
{
    zd_event_mouse_button ev{};
    // Button and wheel events follow the pointer grab, key events the keyboard grab, and the two
    // may be different windows.
    ev.window = target(window, state().grab_pointer);
    ev.modifiers = modifiers;
    ev.buttons = b;
    call("event ", name, " ", std::to_string(b), " ", std::to_string(modifiers));
    dispatch(type, &ev);
}

void button_press(int b, unsigned modifiers, zd_xwin window)
{
    button_event(ZD_EVENT_MOUSE_BUTTON_DOWN, "button_down", b, modifiers, window);
}

void button_release(int b, unsigned modifiers, zd_xwin window)
{
    button_event(ZD_EVENT_MOUSE_BUTTON_UP, "button_up", b, modifiers, window);
}

void wheel(int direction, int z, unsigned modifiers, zd_xwin window)
{
    zd_event_mouse_wheel ev{};
    ev.window = target(window, state().grab_pointer);
    ev.modifiers = modifiers;
    ev.direction = direction;
    ev.z = z;
    call("event wheel ", std::to_string(direction), " ", std::to_string(z), " ",
         std::to_string(modifiers));
    dispatch(ZD_EVENT_MOUSE_WHEEL, &ev);
}

// Handlers receive the event even while hardware events are frozen; the freeze only decides what
// is logged for the shell afterwards. If a handler takes the event, neither line is logged.
void acpi(int type, int status)
{
    zd_event_acpi ev{type, status};
    call("event acpi ", std::to_string(type), " ", std::to_string(status));
    bool passed = dispatch(ZD_EVENT_ACPI, &ev);
    // What the shell itself does with the event: nothing while frozen.
    if (passed)
        call(state().acpi_freeze ? "acpi_ignored (frozen)" : "acpi_handled");
}

}  // namespace zdh

using zdh::state;

extern "C" {

zd_xwin zd_x_window_input_new(zd_xwin parent, int x, int y, int w, int h)
{
    if (!state().windows.count(parent))
        zdh::error("input window made under a window that does not exist");
    zd_xwin id = zdh::new_xwin(parent, x, y, w, h, true);
    zdh::call("input_window_new ", std::to_string(x), " ", std::to_string(y), " ", std::to_string(w),
              " ", std::to_string(h));
    return id;
}

void zd_x_window_show(zd_xwin win)
{
    auto& windows = state().windows;
    auto it = windows.find(win);
    if (it == windows.end()) {
        zdh::error("showing an X window that does not exist");
        return;
    }
    it->second.mapped = true;
}

void zd_x_window_free(zd_xwin win)
{
    zdh::call("input_window_free");
    zdh::free_xwin(win);
}

void zd_x_icccm_transient_for_set(zd_xwin win, zd_xwin for_win)
{
    auto& windows = state().windows;
    auto it = windows.find(win);
    if (it == windows.end() || !windows.count(for_win)) {
        zdh::error("transient-for hint between windows that do not exist");
        return;
    }
    it->second.transient_for = for_win;
}

// Takes the pointer and keyboard grab together and returns 1, or returns 0 and changes nothing.
// Either window may be 0, which leaves that half without a grab.
int zd_grabinput_get(zd_xwin pointer_win, int confine, zd_xwin keyboard_win)
{
    (void)confine;
    zdh::State& st = state();
    zdh::call("grab_get");
    // Holding one half is enough to refuse a new grab; the old one must be released first.
    if (st.grab_pointer || st.grab_keyboard) {
        zdh::error("input grab taken while another is held");
        return 0;
    }
    if ((pointer_win && !st.windows.count(pointer_win)) ||
        (keyboard_win && !st.windows.count(keyboard_win))) {
        zdh::error("input grab on a window that does not exist");
        return 0;
    }
    st.grab_pointer = pointer_win;
    st.grab_keyboard = keyboard_win;
    return 1;
}

void zd_grabinput_release(zd_xwin pointer_win, zd_xwin keyboard_win)
{
    zdh::State& st = state();
    zdh::call("grab_release");
    // Both ids must match the grab. After a grab on 5 and 5, releasing 5 and 0 is an error and the
    // grab stays.
    if (st.grab_pointer != pointer_win || st.grab_keyboard != keyboard_win) {
        zdh::error("input grab released that is not held");
        return;
    }
    st.grab_pointer = st.grab_keyboard = 0;
}

// The list owns the handler; the returned pointer serves as the key for deleting it.
zd_event_handler* zd_event_handler_add(int type, zd_event_cb func, const void* data)
{
    if (!func) {
        zdh::error("event handler without a function");
        return nullptr;
    }
    auto h = std::make_unique<zd_event_handler>();
    h->type = type;
    h->func = func;
    h->data = data;
    zd_event_handler* p = h.get();
    state().handlers.push_back(std::move(h));
    zdh::call("handler_add ", std::to_string(type));
    return p;
}

// Removes a handler and returns its data pointer, so that the caller can free the data. The
// handler is found by comparing addresses, and dead ones do not match, so a second delete during
// the same dispatch is reported as an error.
void* zd_event_handler_del(zd_event_handler* handler)
{
    zdh::State& st = state();
    auto it = std::find_if(st.handlers.begin(), st.handlers.end(),
                           [handler](auto& h) { return h.get() == handler && h->alive; });
    if (it == st.handlers.end()) {
        zdh::error("deleting an event handler that does not exist");
        return nullptr;
    }
    // Data and type are read before the handler is erased, because erasing frees it.
    void* data = const_cast<void*>((*it)->data);
    zdh::call("handler_del ", std::to_string((*it)->type));
    if (st.dispatching)
        (*it)->alive = false;
    else
        st.handlers.erase(it);
    return data;
}

void zd_acpi_events_freeze(void)
{
    state().acpi_freeze++;
    zdh::call("acpi_freeze");
}

void zd_acpi_events_thaw(void)
{
    // Logged before the check, so a thaw without a freeze shows up in the call log as well as
    // among the errors.
    zdh::call("acpi_thaw");
    if (state().acpi_freeze <= 0) {
        zdh::error("acpi_events_thaw without a freeze");
        return;
    }
    state().acpi_freeze--;
}

}  // extern "C"
