// The headless host's inner records: one State for the whole process, as
// the shell has one. Only the host's own files include this.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host.h"
#include "zandle.h"

struct zd_module {
    std::string path;
    void* handle = nullptr;
    const zd_module_api* api = nullptr;
    int delayed = 0;
    bool started = false;
};

struct zd_manager {
    zd_xwin root = 0;
    int w = 0, h = 0;
};

struct zd_container {
    int number = 0;
};

struct zd_win {
    zd_xwin xwin = 0;
    bool centered = false;
    bool borderless = false;
};

struct zd_radio_group {
    int* slot = nullptr;
    std::vector<zd_widget*> radios;
};

enum class WidgetKind { list, table, frametable, framelist, button, entry, radio, icon, ilist };

struct IlistRow {
    bool header = false;
    std::string label;
    std::string value;
    std::unique_ptr<zd_widget> icon;
    zd_ilist_cb func = nullptr;
    void* data = nullptr;
};

// Where a child sits in its parent: the arguments of the append call.
struct Placement {
    zd_widget* child = nullptr;
    std::string cell;
};

struct zd_widget {
    WidgetKind kind = WidgetKind::list;
    zd_canvas* canvas = nullptr;
    zd_widget* parent = nullptr;
    std::string label;  // title of frames, label of buttons and radios
    std::string icon;   // icon name of buttons and icons
    bool disabled = false;
    bool homogeneous = false;
    bool horizontal = false;
    int min_w = 0, min_h = 0;
    std::vector<Placement> children;
    // button and entry
    zd_widget_cb func = nullptr;
    void* data = nullptr;
    void* data2 = nullptr;
    // entry
    std::string text;
    char** text_slot = nullptr;
    // radio
    zd_radio_group* group = nullptr;
    int value = 0;
    bool chosen = false;
    // ilist
    int icon_w = 0, icon_h = 0;
    const char** value_slot = nullptr;
    // Appending leaves the rows before where they are: a label or value
    // the module was handed stays valid while the list grows.
    std::deque<IlistRow> rows;
    int selected = -1;
    int shown = -1;
    int freeze = 0;
    int redraws = 0;
    int finished = 0;
};

struct zd_canvas {
    int freeze = 0;
    int redraws = 0;
    std::unordered_map<zd_widget*, std::unique_ptr<zd_widget>> widgets;
    std::vector<std::unique_ptr<zd_radio_group>> groups;
};

struct zd_dialog {
    std::string name, class_name, title, icon, text;
    int icon_size = 0;
    bool shown = false;
    bool resizable = false;
    bool config = false;  // the window of a configuration dialog
    zd_win win;
};

struct zd_config_dialog {
    std::string title, name, class_name, icon;
    int icon_size = 0;
    zd_config_view view{};
    void* data = nullptr;
    std::unique_ptr<zd_canvas> canvas;
    zd_widget* top = nullptr;
    zd_dialog* dialog = nullptr;  // owned through the object table
};

struct zd_event_handler {
    int type = 0;
    zd_event_cb func = nullptr;
    const void* data = nullptr;
    bool alive = true;
};

namespace zdh {

struct XWindow {
    zd_xwin parent = 0;
    int x = 0, y = 0, w = 0, h = 0;
    bool input_only = false;
    bool mapped = false;
    zd_xwin transient_for = 0;
};

// The ordered log of host calls: every call with an effect adds a line,
// made of the parts given (strings, string views, C strings), unless
// recording is off (a benchmark measures the dialog, not this log, which a
// real shell does not keep).
class CallLog {
public:
    template <typename... Parts>
    void add(const Parts&... parts)
    {
        if (!on_)
            return;
        std::string& line = lines_.emplace_back();
        (line.append(std::string_view(parts)), ...);
    }
    // Valid until the log is cleared.
    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }
    void record(bool on) { on_ = on; }

private:
    bool on_ = true;
    std::vector<std::string> lines_;
};

// Hashes a text however it is held, so that the string pool finds a C
// string without making a std::string of it first.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The shared-string pool: each distinct text once, with its count of
// references. A pooled string is the characters of its key, which stay
// where they are however the map grows (its nodes never move).
using StringCounts = std::unordered_map<std::string, long, TextHash, std::equal_to<>>;

// The shell's live bindings of one kind, as text lines; a line bound twice
// is there twice.
using LiveSet = std::unordered_multiset<std::string>;

struct State {
    // module loading
    std::unique_ptr<zd_module> module;
    // the shared-string pool, and its strings by their address: a pointer
    // handed back is looked up there before anything behind it is read, so
    // a string the pool never gave out, or one released once too often, is
    // reported and not touched
    StringCounts strings;
    std::unordered_map<const char*, StringCounts::value_type*> pooled;
    long string_refs = 0;
    // registry, in the order of adding
    std::vector<RegistryEntry> registry;
    // configuration and live bindings
    zd_config config{};
    LiveSet live_keys, live_mice, live_wheels, live_acpi;
    int keys_grabbed = 1;
    int borders_grabbed = 1;
    int saves = 0;
    // actions
    zd_list* groups = nullptr;
    std::vector<std::unique_ptr<zd_action_group>> group_store;
    std::vector<std::unique_ptr<zd_action_description>> action_store;
    // screen
    zd_manager manager;
    zd_container container;
    std::map<zd_xwin, XWindow> windows;
    zd_xwin next_xwin = 0x200001;
    zd_xwin grab_pointer = 0, grab_keyboard = 0;
    // objects handed out through zd_object_del's table
    std::unordered_map<void*, std::unique_ptr<zd_dialog>> dialogs;
    std::unordered_map<void*, std::unique_ptr<zd_config_dialog>> config_dialogs;
    std::vector<zd_config_dialog*> config_order;
    std::unordered_set<const zd_widget*> live_widgets;
    int fail_dialogs = 0;
    // canvas, theme, hardware events
    int theme_freeze = 0;
    int theme_recalcs = 0;
    int acpi_freeze = 0;
    // main-loop handlers
    std::vector<std::unique_ptr<zd_event_handler>> handlers;
    int dispatching = 0;
    // what happened, in order, and what went wrong
    CallLog calls;
    std::vector<std::string> errors;
};

State& state();
// Adds a line made of the parts (strings, string views, C strings) to the
// log of calls.
template <typename... Parts>
void call(const Parts&... parts)
{
    state().calls.add(parts...);
}
void error(const std::string& line);
std::string show(const char* s);  // "none" or the text in quotes

// Pieces of the state that reset() rebuilds.
void reset_actions(State& st);
void free_config(State& st);
void destroy_canvas(std::unique_ptr<zd_canvas> canvas);
zd_xwin new_xwin(zd_xwin parent, int x, int y, int w, int h, bool input_only);
void free_xwin(zd_xwin id);
// A widget kind as `print dialog` names it ("box", "frametable", "ilist", ...).
const char* kind_name(WidgetKind k);

}  // namespace zdh
