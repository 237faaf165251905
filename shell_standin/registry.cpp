// The settings registry: categories and items with weights, labels, icons
// and openers, kept in the order they were added.
#include <algorithm>

#include "state.h"

namespace zdh {

const std::vector<RegistryEntry>& registry()
{
    return state().registry;
}

// A linear search for the exact path. The result points into the registry's vector, so adding or
// removing an entry can leave it dangling; use it at once.
const RegistryEntry* registry_find(const std::string& path)
{
    for (const RegistryEntry& e : state().registry)
        if (e.path == path)
            return &e;
    return nullptr;
}

// Null when the path is unknown, names a category or has no opener; otherwise whatever the opener
// returns, which may be null as well.
zd_config_dialog* open_item(const std::string& path, const char* params)
{
    const RegistryEntry* e = registry_find(path);
    if (!e || e->category || !e->opener)
        return nullptr;
    // Reported before the opener runs, so that calls the opener makes are reported after it.
    call("open ", path, params ? " " : "", params ? show(params) : std::string());
    return e->opener(&state().container, params);
}

// A null path or one already present, whether as item or category, is reported and not added. An
// item without a category is reported too, but still goes in.
static void add_entry(bool category, const char* path, int weight, const char* label,
                      const char* icon_file, const char* icon, zd_config_opener opener)
{
    State& st = state();
    if (!path) {
        error("registry entry without a path");
        return;
    }
    if (registry_find(path)) {
        error(std::string("registry entry added twice: ") + path);
        return;
    }
    // The category is the part before the first slash: "a/b" needs a category "a" registered
    // earlier. A path with no slash has none.
    if (!category) {
        std::string p(path);
        auto slash = p.find('/');
        const RegistryEntry* cat = slash == std::string::npos ? nullptr : registry_find(p.substr(0, slash));
        if (!cat || !cat->category)
            error("registry item " + p + " outside any category");
    }
    RegistryEntry e;
    e.category = category;
    e.path = path;
    e.weight = weight;
    // Null strings are stored as empty ones; has_icon_file keeps the difference for the icon file.
    e.label = label ? label : "";
    e.has_icon_file = icon_file != nullptr;
    e.icon_file = icon_file ? icon_file : "";
    e.icon = icon ? icon : "";
    e.opener = opener;
    st.registry.push_back(e);
    call(category ? "registry_category_add " : "registry_item_add ", path);
}

// Path and kind must both match, so asking to delete an item by a category's path is an error and
// leaves the category alone. Deleting a category does not touch its items.
static void del_entry(bool category, const char* path)
{
    State& st = state();
    std::string p = path ? path : "";
    auto it = std::find_if(st.registry.begin(), st.registry.end(), [&](const RegistryEntry& e) {
        return e.path == p && e.category == category;
    });
    call(category ? "registry_category_del " : "registry_item_del ", p);
    if (it == st.registry.end()) {
        error("registry entry removed that is not there: " + p);
        return;
    }
    st.registry.erase(it);
}

}  // namespace zdh

extern "C" {

void zd_configure_registry_category_add(const char* path, int weight, const char* label,
                                        const char* icon_file, const char* icon)
{
    zdh::add_entry(true, path, weight, label, icon_file, icon, nullptr);
}

void zd_configure_registry_item_add(const char* path, int weight, const char* label,
                                    const char* icon_file, const char* icon,
                                    zd_config_opener opener)
{
    zdh::add_entry(false, path, weight, label, icon_file, icon, opener);
}

void zd_configure_registry_item_del(const char* path)
{
    zdh::del_entry(false, path);
}

void zd_configure_registry_category_del(const char* path)
{
    zdh::del_entry(true, path);
}

}  // extern "C"
