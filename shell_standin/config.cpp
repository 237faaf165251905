// The shell's configuration (the four binding lists), its live bindings,
// the managers' and frames' grabs and the save queue.
#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "state.h"

namespace zdh {

// A live binding's text line: its fields separated by blanks, strings in
// quotes or "none". Built in place in one scratch string, as the shell's
// bindings change by the thousand when a dialog applies: a line is valid
// until the next one is built.
class Line {
public:
    // Clearing starts a new line in the string the caller lends, so a reference to the previous
    // line sees its text change.
    explicit Line(std::string& text) : text_(text) { text_.clear(); }
    Line& operator<<(long long n)
    {
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
        (void)ec;  // 24 digits hold any long long
        separate();
        text_.append(digits, end);
        return *this;
    }
    Line& operator<<(const char* s)
    {
        separate();
        // A null string becomes the bare word none, while the text "none" comes out in quotes, so
        // the two stay apart.
        if (!s) {
            text_ += "none";
            return *this;
        }
        text_ += '"';
        text_ += s;
        text_ += '"';
        return *this;
    }
    // Refers to the lent string and not to the Line, so the result outlives a temporary Line.
    const std::string& text() const { return text_; }

private:
    // Relies on the clear in the constructor: the first field finds the text empty and gets no
    // blank, and each later one gets exactly one.
    void separate()
    {
        if (!text_.empty())
            text_ += ' ';
    }
    std::string& text_;
};

// The four line builders share this one string, so copy a line before building the next if both
// are needed.
static std::string& scratch()
{
    static std::string line;
    return line;
}

// Context 2, key "Left", modifiers 4, any_mod 0, action "desk_flip_by" and params "-1 0" give: 2
// "Left" 4 0 "desk_flip_by" "-1 0". Adding, deleting and printing go through the same builder, so
// equal bindings give equal text, and that text is what the live sets compare.
static const std::string& key_line(int context, const char* key, unsigned modifiers, int any_mod,
                                   const char* action, const char* params)
{
    return (Line(scratch()) << context << key << static_cast<long long>(modifiers) << any_mod << action << params)
        .text();
}

// Null params end the line in none: context 1, button 3, modifiers 0, any_mod 1 and action
// "window_menu" give: 1 3 0 1 "window_menu" none.
static const std::string& mouse_line(int context, int button, int modifiers, int any_mod,
                                     const char* action, const char* params)
{
    return (Line(scratch()) << context << button << modifiers << any_mod << action << params).text();
}

// The order of the numbers is part of a binding's identity: direction and z swapped would give the
// text of a different binding.
static const std::string& wheel_line(int context, int direction, int z, int modifiers, int any_mod,
                                     const char* action, const char* params)
{
    return (Line(scratch()) << context << direction << z << modifiers << any_mod << action << params).text();
}

static const std::string& acpi_line(int context, int type, int status, const char* action,
                                    const char* params)
{
    return (Line(scratch()) << context << type << status << action << params).text();
}

static void live_del(LiveSet& live, const char* kind, const std::string& line)
{
    // Like the shell, deleting a binding it does not have changes nothing.
    const auto it = live.find(line);
    // Kept in a variable because the erase invalidates the iterator and the log entry still needs
    // the answer.
    const bool bound = it != live.end();
    if (bound)
        live.erase(it);
    // The callers pass the scratch string and not the erased element, so the line can still be
    // read here.
    call(kind, "_del ", line, bound ? "" : " (not bound)");
}

static void live_add(LiveSet& live, const char* kind, const std::string& line)
{
    call(kind, "_add ", line);
    live.insert(line);
}

// Makes the result independent of the order in which the set yields its lines. The order is that
// of text, not of numbers: a line starting with 10 comes before one starting with 2.
static std::vector<std::string> sorted(const LiveSet& live)
{
    std::vector<std::string> lines(live.begin(), live.end());
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Takes records off the front until no first node is left, then frees the list. Each record must
// come from malloc or calloc and hold one pooled reference for each string that is not null. That
// also binds code that puts records into the lists through zd_config_get().
template <typename Record>
static void free_records(zd_list* list)
{
    while (zd_list_first(list)) {
        auto* r = static_cast<Record*>(zd_list_remove(list, zd_list_first(list)));
        zd_stringshare_del(r->action);
        zd_stringshare_del(r->params);
        // Compiled only for a record type that has a key member, so one template serves all four
        // kinds.
        if constexpr (requires { r->key; })
            zd_stringshare_del(r->key);
        std::free(r);
    }
    zd_list_free(list);
}

void free_config(State& st)
{
    if (st.config.key_bindings)
        free_records<key_binding>(st.config.key_bindings);
    if (st.config.mouse_bindings)
        free_records<mouse_binding>(st.config.mouse_bindings);
    if (st.config.wheel_bindings)
        free_records<wheel_binding>(st.config.wheel_bindings);
    if (st.config.acpi_bindings)
        free_records<acpi_binding>(st.config.acpi_bindings);
    // The null pointers make a second call do nothing. reset() depends on that: it calls this
    // function and later reset_config(), which calls it again.
    st.config = zd_config{};
}

// Configuration and live bindings are emptied together, so both sides start out equal. The grab
// flags and the save count are left to reset().
void reset_config()
{
    State& st = state();
    free_config(st);
    st.config.key_bindings = zd_list_new();
    st.config.mouse_bindings = zd_list_new();
    st.config.wheel_bindings = zd_list_new();
    st.config.acpi_bindings = zd_list_new();
    st.live_keys.clear();
    st.live_mice.clear();
    st.live_wheels.clear();
    st.live_acpi.clear();
}

// Counts the references that the records account for: a key binding with a key and an action but
// null params adds 2. While nothing else holds pooled strings, string_refs() gives the same
// number.
long config_string_refs()
{
    long n = 0;
    auto count = [&](const char* s) { n += s != nullptr; };
    const zd_config& c = state().config;
    for (auto* node = zd_list_first(c.key_bindings); node; node = node->next) {
        auto* r = static_cast<key_binding*>(node->data);
        count(r->key), count(r->action), count(r->params);
    }
    for (auto* node = zd_list_first(c.mouse_bindings); node; node = node->next) {
        auto* r = static_cast<mouse_binding*>(node->data);
        count(r->action), count(r->params);
    }
    for (auto* node = zd_list_first(c.wheel_bindings); node; node = node->next) {
        auto* r = static_cast<wheel_binding*>(node->data);
        count(r->action), count(r->params);
    }
    for (auto* node = zd_list_first(c.acpi_bindings); node; node = node->next) {
        auto* r = static_cast<acpi_binding*>(node->data);
        count(r->action), count(r->params);
    }
    return n;
}

// The memory is zero-filled, so a field that is not set reads as zero. It comes from calloc
// because free_records() releases it with std::free.
template <typename Record>
static Record* new_record()
{
    return static_cast<Record*>(std::calloc(1, sizeof(Record)));
}

// Puts the binding into the configuration and among the live ones without logging a call, unlike
// zd_bindings_key_add(). The lists must exist, so reset_config() has to come first. Mind the
// order: modifiers come before the key here, but after it in key_line().
void config_add_key(int context, unsigned modifiers, const char* key, const char* action,
                    const char* params, int any_mod)
{
    auto* r = new_record<key_binding>();
    r->context = context;
    r->modifiers = modifiers;
    // Each add takes a reference that free_records() later gives back; a null string stays null
    // and takes none.
    r->key = zd_stringshare_add(key);
    r->action = zd_stringshare_add(action);
    r->params = zd_stringshare_add(params);
    r->any_mod = static_cast<unsigned char>(any_mod);
    zd_list_append(state().config.key_bindings, r);
    state().live_keys.insert(key_line(context, key, modifiers, any_mod, action, params));
}

// The record keeps button and any_mod in one byte each, while the live line is built from the full
// ints. Values from 0 to 255 therefore read the same in print_config() and print_live().
void config_add_mouse(int context, int button, int modifiers, const char* action,
                      const char* params, int any_mod)
{
    auto* r = new_record<mouse_binding>();
    r->context = context;
    r->modifiers = modifiers;
    r->action = zd_stringshare_add(action);
    r->params = zd_stringshare_add(params);
    r->button = static_cast<unsigned char>(button);
    r->any_mod = static_cast<unsigned char>(any_mod);
    zd_list_append(state().config.mouse_bindings, r);
    state().live_mice.insert(mouse_line(context, button, modifiers, any_mod, action, params));
}

void config_add_wheel(int context, int direction, int z, int modifiers, const char* action,
                      const char* params, int any_mod)
{
    auto* r = new_record<wheel_binding>();
    r->context = context;
    r->direction = direction;
    r->z = z;
    r->modifiers = modifiers;
    r->any_mod = static_cast<unsigned char>(any_mod);
    r->action = zd_stringshare_add(action);
    r->params = zd_stringshare_add(params);
    zd_list_append(state().config.wheel_bindings, r);
    state().live_wheels.insert(wheel_line(context, direction, z, modifiers, any_mod, action, params));
}

void config_add_acpi(int context, int type, int status, const char* action, const char* params)
{
    auto* r = new_record<acpi_binding>();
    r->context = context;
    r->type = type;
    r->status = status;
    r->action = zd_stringshare_add(action);
    r->params = zd_stringshare_add(params);
    zd_list_append(state().config.acpi_bindings, r);
    state().live_acpi.insert(acpi_line(context, type, status, action, params));
}

std::vector<std::string> live_key_bindings()
{
    return sorted(state().live_keys);
}

std::vector<std::string> live_mouse_bindings()
{
    return sorted(state().live_mice);
}

std::vector<std::string> live_wheel_bindings()
{
    return sorted(state().live_wheels);
}

std::vector<std::string> live_acpi_bindings()
{
    return sorted(state().live_acpi);
}

// 1 after reset() or a grab, 0 after an ungrab.
int keys_grabbed()
{
    return state().keys_grabbed;
}

int borders_grabbed()
{
    return state().borders_grabbed;
}

// Counts the calls of zd_config_save_queue() since the last reset().
int saves()
{
    return state().saves;
}

// Records appear in list order, unlike the sorted lines of print_live(), so a change of order in a
// list shows up here.
std::string print_config()
{
    std::string out;
    const zd_config& c = state().config;
    out += "key bindings: " + std::to_string(zd_list_count(c.key_bindings)) + "\n";
    for (auto* n = zd_list_first(c.key_bindings); n; n = n->next) {
        auto* r = static_cast<key_binding*>(n->data);
        // The scratch line is copied into a new string at once, so the next line built cannot
        // alter what is already gathered.
        out += "  " + key_line(r->context, r->key, r->modifiers, r->any_mod, r->action, r->params) + "\n";
    }
    out += "mouse bindings: " + std::to_string(zd_list_count(c.mouse_bindings)) + "\n";
    for (auto* n = zd_list_first(c.mouse_bindings); n; n = n->next) {
        auto* r = static_cast<mouse_binding*>(n->data);
        out += "  " + mouse_line(r->context, r->button, r->modifiers, r->any_mod, r->action, r->params) + "\n";
    }
    out += "wheel bindings: " + std::to_string(zd_list_count(c.wheel_bindings)) + "\n";
    for (auto* n = zd_list_first(c.wheel_bindings); n; n = n->next) {
        auto* r = static_cast<wheel_binding*>(n->data);
        out += "  " + wheel_line(r->context, r->direction, r->z, r->modifiers, r->any_mod, r->action, r->params) + "\n";
    }
    out += "acpi bindings: " + std::to_string(zd_list_count(c.acpi_bindings)) + "\n";
    for (auto* n = zd_list_first(c.acpi_bindings); n; n = n->next) {
        auto* r = static_cast<acpi_binding*>(n->data);
        out += "  " + acpi_line(r->context, r->type, r->status, r->action, r->params) + "\n";
    }
    return out;
}

std::string print_live()
{
    std::string out;
    // The count comes first, so an empty set still shows as its title and 0.
    auto section = [&](const char* title, const LiveSet& s) {
        out += std::string(title) + ": " + std::to_string(s.size()) + "\n";
        for (const std::string& line : sorted(s))
            out += "  " + line + "\n";
    };
    const State& st = state();
    section("live key bindings", st.live_keys);
    section("live mouse bindings", st.live_mice);
    section("live wheel bindings", st.live_wheels);
    section("live acpi bindings", st.live_acpi);
    return out;
}

}  // namespace zdh

using zdh::state;

extern "C" {

// Hands out the state's own struct, so callers change the configuration in place. Its address
// stays the same across resets, but the lists inside are freed and replaced.
zd_config* zd_config_get(void)
{
    return &state().config;
}

// Only counts and logs the request; the configuration is not written anywhere.
void zd_config_save_queue(void)
{
    state().saves++;
    zdh::call("save_queue");
}

// Changes the live bindings only; a matching record in the configuration is up to the caller.
void zd_bindings_key_add(int context, const char* key, unsigned int modifiers, int any_mod,
                         const char* action, const char* params)
{
    zdh::live_add(state().live_keys, "key", zdh::key_line(context, key, modifiers, any_mod, action, params));
}

// The match is on the whole line, so all six values must equal those of the add. With other params
// the binding stays, and the call is logged as not bound.
void zd_bindings_key_del(int context, const char* key, unsigned int modifiers, int any_mod,
                         const char* action, const char* params)
{
    zdh::live_del(state().live_keys, "key", zdh::key_line(context, key, modifiers, any_mod, action, params));
}

void zd_bindings_mouse_add(int context, int button, int modifiers, int any_mod, const char* action,
                           const char* params)
{
    zdh::live_add(state().live_mice, "mouse", zdh::mouse_line(context, button, modifiers, any_mod, action, params));
}

void zd_bindings_mouse_del(int context, int button, int modifiers, int any_mod, const char* action,
                           const char* params)
{
    zdh::live_del(state().live_mice, "mouse", zdh::mouse_line(context, button, modifiers, any_mod, action, params));
}

void zd_bindings_wheel_add(int context, int direction, int z, int modifiers, int any_mod,
                           const char* action, const char* params)
{
    zdh::live_add(state().live_wheels, "wheel",
                  zdh::wheel_line(context, direction, z, modifiers, any_mod, action, params));
}

void zd_bindings_wheel_del(int context, int direction, int z, int modifiers, int any_mod,
                           const char* action, const char* params)
{
    zdh::live_del(state().live_wheels, "wheel",
                  zdh::wheel_line(context, direction, z, modifiers, any_mod, action, params));
}

void zd_bindings_acpi_add(int context, int type, int status, const char* action, const char* params)
{
    zdh::live_add(state().live_acpi, "acpi", zdh::acpi_line(context, type, status, action, params));
}

// Null and empty params are different bindings here: one gives none, the other a pair of quotes.
void zd_bindings_acpi_del(int context, int type, int status, const char* action, const char* params)
{
    zdh::live_del(state().live_acpi, "acpi", zdh::acpi_line(context, type, status, action, params));
}

// An unpaired call is reported but still carried out, so the flag ends at 0 either way.
void zd_managers_keys_ungrab(void)
{
    if (!state().keys_grabbed)
        zdh::error("keys_ungrab while the keys are not grabbed");
    state().keys_grabbed = 0;
    zdh::call("keys_ungrab");
}

// A repeated grab is not reported: the flag stays 1 and the call is logged again.
void zd_managers_keys_grab(void)
{
    state().keys_grabbed = 1;
    zdh::call("keys_grab");
}

// Tracked apart from the keys, so the buttons need an ungrab and a grab of their own.
void zd_border_button_bindings_ungrab_all(void)
{
    if (!state().borders_grabbed)
        zdh::error("border_buttons_ungrab while the buttons are not grabbed");
    state().borders_grabbed = 0;
    zdh::call("border_buttons_ungrab");
}

void zd_border_button_bindings_grab_all(void)
{
    state().borders_grabbed = 1;
    zdh::call("border_buttons_grab");
}

}  // extern "C"
