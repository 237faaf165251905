// The host's single state, its call and error logs, reset, the shared
// string pool and the small utilities of the interface.
#include <cstring>

#include "state.h"

extern "C" {
// Owns the one State that the rest of the host works on, and brings it to its starting values with
// reset(), which has to run before the host is used. The string pool keeps one counted entry per
// text, found by its text when adding and by its address when referencing or releasing. Misuse is
// noted with error(), and execution goes on. zd_scale lies outside State, so reset() restores it
// separately.
double zd_scale = 1.0;
}

namespace zdh {

State& state()
{
    static State* st = new State;  // lives until exit, like the shell
    return *st;
}

void error(const std::string& line)
{
    state().errors.push_back(line);
}

std::string show(const char* s)
{
    if (!s)
        return "none";
    // Appended piece by piece: a quote joined to a temporary string with
    // operator+ makes GCC 12 at -O3 report a false overlap (-Wrestrict).
    std::string quoted;
    quoted.reserve(std::strlen(s) + 2);
    quoted += '"';
    quoted += s;
    quoted += '"';
    return quoted;
}

void reset()
{
    State& st = state();
    // Loops over a copy, because zd_object_del() erases from config_order.
    for (zd_config_dialog* cfd : std::vector<zd_config_dialog*>(st.config_order))
        zd_object_del(cfd);
    // The configuration's records hand their strings back while the pool
    // still holds them.
    free_config(st);
    if (st.groups)
        zd_list_free(st.groups);
    st.groups = nullptr;
    // Freed before the groups go, as each group holds the pointer to its own list.
    for (auto& g : st.group_store)
        zd_list_free(g->actions);
    st.group_store.clear();
    st.action_store.clear();
    st.dialogs.clear();
    st.handlers.clear();
    unload_module();
    // pooled points at entries of strings, so the two are emptied together.
    st.pooled.clear();
    st.strings.clear();
    st.string_refs = 0;
    st.registry.clear();
    // Starts out as grabbed, so a first ungrab is no error.
    st.keys_grabbed = 1;
    st.borders_grabbed = 1;
    st.saves = 0;
    st.manager = zd_manager{0x100, 1024, 768};
    st.container = zd_container{0};
    st.windows.clear();
    st.windows[st.manager.root] = XWindow{0, 0, 0, 1024, 768, false, true, 0};
    st.next_xwin = 0x200001;
    st.grab_pointer = st.grab_keyboard = 0;
    st.live_widgets.clear();
    st.fail_dialogs = 0;
    st.theme_freeze = 0;
    st.theme_recalcs = 0;
    st.acpi_freeze = 0;
    st.dispatching = 0;
    // Cleared after the teardown, because the deletions above log calls of their own.
    st.calls.clear();
    st.calls.record(true);
    st.errors.clear();
    zd_scale = 1.0;
    reset_config();
    reset_actions(st);
}

const std::vector<std::string>& calls()
{
    return state().calls.lines();
}

void clear_calls()
{
    state().calls.clear();
}

void record_calls(bool on)
{
    state().calls.record(on);
}

const std::vector<std::string>& errors()
{
    return state().errors;
}

long string_refs()
{
    return state().string_refs;
}

void set_scale(double scale)
{
    zd_scale = scale;
}

}  // namespace zdh

using zdh::state;

extern "C" {

const char* zd_stringshare_add(const char* text)
{
    if (!text)
        return nullptr;
    zdh::State& st = state();
    auto it = st.strings.find(std::string_view(text));
    if (it == st.strings.end()) {
        // The count starts at 0 and is raised below, so new and known texts share one path: adding
        // "exec" twice gives the same pointer and a count of 2.
        it = st.strings.emplace(text, 0).first;
        st.pooled.emplace(it->first.c_str(), &*it);
    }
    it->second++;
    st.string_refs++;
    return it->first.c_str();
}

const char* zd_stringshare_ref(const char* shared)
{
    if (!shared)
        return nullptr;
    zdh::State& st = state();
    auto it = st.pooled.find(shared);
    if (it == st.pooled.end()) {
        zdh::error("stringshare_ref of a string that is not pooled");
        // The result can be another address than the one passed in, so callers must keep the
        // returned pointer.
        return zd_stringshare_add(shared);
    }
    it->second->second++;
    st.string_refs++;
    return shared;
}

void zd_stringshare_del(const char* shared)
{
    if (!shared)
        return;
    zdh::State& st = state();
    auto it = st.pooled.find(shared);
    if (it == st.pooled.end()) {
        zdh::error("stringshare_del of a string that is not pooled");
        return;
    }
    st.string_refs--;
    if (--it->second->second == 0) {
        // Looked up first, while the entry can still be reached through the iterator. The pooled
        // entry goes before the text that its key points into.
        const auto text = st.strings.find(it->second->first);
        st.pooled.erase(it);
        st.strings.erase(text);
    }
}

// Null sorts before any text, and two nulls are equal.
int zd_util_strcmp(const char* a, const char* b)
{
    if (a && b)
        return std::strcmp(a, b);
    if (a)
        return 1;
    if (b)
        return -1;
    return 0;
}

}  // extern "C"
