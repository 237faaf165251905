// Loading a module and running its entry points, as the shell does.
#include <dlfcn.h>

#include "state.h"

namespace zdh {

// Nothing goes into the state until the file has opened, zd_modapi is found and its version
// matches, so a false return leaves no module loaded and puts the reason in why.
bool load_module(const std::string& path, std::string& why)
{
    State& st = state();
    if (st.module) {
        why = "a module is loaded already";
        return false;
    }
    // RTLD_NOW resolves the module's undefined symbols here, so one the host lacks fails the load
    // with a message instead of ending the program at the first call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        why = e ? e : "dlopen failed";
        return false;
    }
    auto* api = static_cast<const zd_module_api*>(dlsym(handle, "zd_modapi"));
    if (!api) {
        why = "no zd_modapi in " + path;
        dlclose(handle);
        return false;
    }
    if (api->version != ZD_MODULE_API_VERSION) {
        // The text is built before dlclose because api points into the module's own memory.
        why = "interface version " + std::to_string(api->version) + ", the host speaks " +
              std::to_string(ZD_MODULE_API_VERSION);
        dlclose(handle);
        return false;
    }
    st.module = std::make_unique<zd_module>();
    st.module->path = path;
    st.module->handle = handle;
    st.module->api = api;
    return true;
}

bool module_loaded()
{
    return state().module != nullptr;
}

const zd_module_api* module_api()
{
    return state().module ? state().module->api : nullptr;
}

bool module_delayed()
{
    return state().module && state().module->delayed;
}

zd_module* module_handle()
{
    return state().module.get();
}

// Null when no module is loaded or it exports no such name. The cast is unchecked, so Fn must
// match the signature the module defines.
template <typename Fn>
static Fn entry_point(const char* name)
{
    State& st = state();
    if (!st.module)
        return nullptr;
    return reinterpret_cast<Fn>(dlsym(st.module->handle, name));
}

bool module_started()
{
    return state().module && state().module->started;
}

bool module_init()
{
    using Init = void* (*)(zd_module*);
    auto init = entry_point<Init>("zd_modapi_init");
    if (!init)
        return false;
    call("module_init");
    void* r = init(state().module.get());
    state().module->started = r != nullptr;
    return r != nullptr;
}

int module_save()
{
    using Save = int (*)(zd_module*);
    auto save = entry_point<Save>("zd_modapi_save");
    if (!save)
        return 0;
    call("module_save");
    return save(state().module.get());
}

int module_shutdown()
{
    using Shutdown = int (*)(zd_module*);
    auto shutdown = entry_point<Shutdown>("zd_modapi_shutdown");
    if (!shutdown)
        return 0;
    call("module_shutdown");
    int r = shutdown(state().module.get());
    state().module->started = false;
    return r;
}

// Does not run module_shutdown; a caller that wants it must call it first. The handle is closed
// before the reset because the record holds it, and pointers from module_api and module_handle
// must not be used afterwards.
void unload_module()
{
    State& st = state();
    if (!st.module)
        return;
    if (st.module->handle)
        dlclose(st.module->handle);
    st.module.reset();
}

}  // namespace zdh

// Comparing the pointer with the loaded module's before the write keeps a null or stale one from
// being dereferenced.
extern "C" void zd_module_delayed_set(zd_module* module, int delayed)
{
    if (!module || module != zdh::state().module.get()) {
        zdh::error("module_delayed_set with an unknown module");
        return;
    }
    module->delayed = delayed;
    zdh::call("module_delayed_set ", std::to_string(delayed));
}
