// The headless host: the shell's interface (zandle.h) served in memory,
// plus what a test or a person driving it needs to load a module, act as
// the user and read back everything the module did.
#pragma once

#include <string>
#include <vector>

#include "zandle.h"

namespace zdh {

// Forgets every dialog, window, handler, string and record and starts over
// with an empty configuration, the standard action groups, a 1024x768
// manager and scale 1. A loaded module must be unloaded first.
void reset();

// ---- the module -----------------------------------------------------------

// Loads a module with dlopen and reads its `zd_modapi`; false with a reason
// when it cannot be loaded or speaks another interface version.
bool load_module(const std::string& path, std::string& why);
bool module_loaded();
const zd_module_api* module_api();
bool module_delayed();
zd_module* module_handle();
bool module_init();  // true when init returned the module
bool module_started();  // init succeeded and shutdown has not run
int module_save();
int module_shutdown();
void unload_module();

// ---- the registry ---------------------------------------------------------

struct RegistryEntry {
    bool category = false;
    std::string path;
    int weight = 0;
    std::string label;
    std::string icon_file;  // empty: none
    bool has_icon_file = false;
    std::string icon;
    zd_config_opener opener = nullptr;
};
const std::vector<RegistryEntry>& registry();
const RegistryEntry* registry_find(const std::string& path);
// Runs the item's opener as the settings window does; none when the path
// is no item or the opener made no dialog.
zd_config_dialog* open_item(const std::string& path, const char* params = nullptr);

// ---- configuration dialogs -----------------------------------------------

std::vector<zd_config_dialog*> config_dialogs();  // open ones, oldest first
zd_config_dialog* config_dialog(const std::string& class_name);
const std::string& config_dialog_class(zd_config_dialog* cfd);
const std::string& config_dialog_title(zd_config_dialog* cfd);
unsigned char config_dialog_flags(zd_config_dialog* cfd);
zd_widget* config_dialog_top(zd_config_dialog* cfd);
bool config_dialog_resizable(zd_config_dialog* cfd);
int apply(zd_config_dialog* cfd);        // the Apply button
void close(zd_config_dialog* cfd);       // the Close button

// ---- widgets, as the user sees them -----------------------------------------

// All widgets under `top` in tree order.
std::vector<zd_widget*> widgets(zd_widget* top);
std::vector<zd_widget*> ilists(zd_config_dialog* cfd);
zd_widget* button(zd_config_dialog* cfd, const std::string& label);
zd_widget* entry(zd_config_dialog* cfd);
zd_widget* radio(zd_config_dialog* cfd, const std::string& label);
std::vector<zd_widget*> radios(zd_config_dialog* cfd);

// The user's actions; false when the widget is disabled or the row cannot
// be chosen.
bool press(zd_widget* button);
bool choose(zd_widget* ilist, int row);
bool type(zd_widget* entry, const std::string& text);
bool pick(zd_widget* radio);

struct Row {
    bool header = false;
    std::string label;
    std::string value;
    std::string icon;
};
std::vector<Row> rows(zd_widget* ilist);
int selected(zd_widget* ilist);
int shown_row(zd_widget* ilist);
// The size the list gives its row icons, as "WxH".
std::string icon_size(zd_widget* ilist);
bool disabled(zd_widget* widget);
std::string text(zd_widget* entry);
bool chosen(zd_widget* radio);
std::string label(zd_widget* widget);
int redraws(zd_widget* ilist);        // outermost thaws of the list
int canvas_redraws(zd_widget* widget);  // outermost thaws of its canvas
int theme_recalcs();
bool frozen_anywhere();               // a canvas, list or the theme still frozen

// ---- input ------------------------------------------------------------------

// Delivers an event as the X server would: to the grab window while a
// grab is held, else to the root window; `window` overrides. Runs the
// main-loop handlers of its type in order until one takes it.
void key(const std::string& keyname, unsigned modifiers = 0, const char* string = nullptr,
         zd_xwin window = 0);
// Delivers a key event exactly as given (its window included).
void deliver_key(const zd_event_key& ev);
void button_press(int button, unsigned modifiers = 0, zd_xwin window = 0);
void button_release(int button, unsigned modifiers = 0, zd_xwin window = 0);
void wheel(int direction, int z, unsigned modifiers = 0, zd_xwin window = 0);
void acpi(int type, int status);

zd_xwin root_window();
void set_manager_size(int w, int h);
void set_scale(double scale);
// The next n zd_dialog_new calls make no dialog.
void fail_dialogs(int n);

// ---- what the module left behind -------------------------------------------

long string_refs();          // references held in the shared-string pool
long config_string_refs();   // of those, the ones the configuration's records hold
int handler_count();         // live main-loop handlers
int handler_count(int type);
std::vector<zd_xwin> input_windows();  // live input-only windows
struct WindowInfo {
    zd_xwin parent = 0;
    int x = 0, y = 0, w = 0, h = 0;
    bool mapped = false;
    zd_xwin transient_for = 0;
};
WindowInfo window_info(zd_xwin win);
zd_xwin grab_pointer();
zd_xwin grab_keyboard();
int dialog_count();  // live simple dialogs (prompts), not configuration dialogs
struct PromptInfo {
    std::string name, class_name, title, icon, text;
    int icon_size = 0;
    bool shown = false, centered = false, borderless = false;
    zd_xwin xwin = 0;
};
std::vector<PromptInfo> prompts();
zd_xwin config_dialog_xwin(zd_config_dialog* cfd);
int acpi_frozen();
int keys_grabbed();     // 1 while the managers hold their key grabs
int borders_grabbed();  // 1 while the frames hold their button grabs
int saves();

// Live bindings as "context|key|modifiers|any_mod|action|params" lines (the
// other kinds follow their add calls' argument order), sorted.
std::vector<std::string> live_key_bindings();
std::vector<std::string> live_mouse_bindings();
std::vector<std::string> live_wheel_bindings();
std::vector<std::string> live_acpi_bindings();

// Empties the configuration and the live bindings.
void reset_config();
// Adds a record to the configuration and the same live binding, as the
// shell does when it reads its configuration. Strings may be null.
void config_add_key(int context, unsigned modifiers, const char* key, const char* action,
                    const char* params, int any_mod = 0);
void config_add_mouse(int context, int button, int modifiers, const char* action,
                      const char* params, int any_mod = 0);
void config_add_wheel(int context, int direction, int z, int modifiers, const char* action,
                      const char* params, int any_mod = 0);
void config_add_acpi(int context, int type, int status, const char* action, const char* params);

// Every host call with an effect worth checking, in order ("key_add ...",
// "keys_ungrab", "save_queue", "registry_item_del ...", "dialog_del ...").
const std::vector<std::string>& calls();
void clear_calls();
// Stops or resumes adding to that record: a benchmark measures the dialog,
// not the record, which a real shell does not keep. reset() resumes it.
void record_calls(bool on);
// Misuse of the interface: unknown handles, unbalanced thaws, releasing a
// string that is not pooled. Empty when the module behaved.
const std::vector<std::string>& errors();

// ---- printing (plain text, for the driver and for test failures) ----------

std::string print_dialog(zd_config_dialog* cfd);
std::string print_config();
std::string print_registry();
std::string print_host();
std::string print_live();

// ---- drawing ------------------------------------------------------------------

// An SVG picture of the dialog as the user would see it, with its open
// capture prompt beside it; empty when `cfd` is no open dialog.
std::string draw_dialog(zd_config_dialog* cfd);

}  // namespace zdh
