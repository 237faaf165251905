// Managers and containers, simple dialogs (prompts), configuration dialogs
// and their view operations, and zd_object_del.
#include "state.h"

namespace zdh {

// Keeps prompts and configuration dialogs in registries keyed by address and serves them both to
// the host and through the C interface. A configuration dialog is two objects: a zd_config_dialog
// with its view, data and canvas, and a zd_dialog marked as config that carries the window.
// zd_config_dialog_new() registers both and runs the view's create callbacks, apply() runs its
// apply callback, and zd_object_del() runs free_data and takes everything down.
std::vector<zd_config_dialog*> config_dialogs()
{
    return state().config_order;
}

// Matches the class alone, so among dialogs that share a class the one made first is found; null
// when there is none.
zd_config_dialog* config_dialog(const std::string& class_name)
{
    for (zd_config_dialog* cfd : state().config_order)
        if (cfd->class_name == class_name)
            return cfd;
    return nullptr;
}

// The address is looked up before anything is read through it, so a pointer to a deleted dialog is
// reported and not followed.
static bool live_cfd(zd_config_dialog* cfd, const char* what)
{
    if (cfd && state().config_dialogs.count(cfd))
        return true;
    error(std::string(what) + " on a configuration dialog that does not exist");
    return false;
}

// Gives the getters something to return by reference when the dialog does not exist.
static const std::string empty;

const std::string& config_dialog_class(zd_config_dialog* cfd)
{
    return live_cfd(cfd, "class") ? cfd->class_name : empty;
}

const std::string& config_dialog_title(zd_config_dialog* cfd)
{
    return live_cfd(cfd, "title") ? cfd->title : empty;
}

unsigned char config_dialog_flags(zd_config_dialog* cfd)
{
    return live_cfd(cfd, "flags") ? cfd->view.flags : 0;
}

zd_widget* config_dialog_top(zd_config_dialog* cfd)
{
    return live_cfd(cfd, "top widget") ? cfd->top : nullptr;
}

bool config_dialog_resizable(zd_config_dialog* cfd)
{
    return live_cfd(cfd, "resizable") && cfd->dialog->resizable;
}

zd_xwin config_dialog_xwin(zd_config_dialog* cfd)
{
    return live_cfd(cfd, "xwin") ? cfd->dialog->win.xwin : 0;
}

// Passes on the callback's own result; 0 also stands for a view without an apply callback and for
// a dialog that does not exist.
int apply(zd_config_dialog* cfd)
{
    if (!live_cfd(cfd, "apply"))
        return 0;
    call("apply ", cfd->class_name);
    return cfd->view.apply ? cfd->view.apply(cfd, cfd->data) : 0;
}

void close(zd_config_dialog* cfd)
{
    if (live_cfd(cfd, "close"))
        zd_object_del(cfd);
}

// With n = 2 the next two calls of zd_dialog_new() return null and the third succeeds.
// Configuration dialogs call make_dialog() directly and do not use up the count.
void fail_dialogs(int n)
{
    state().fail_dialogs = n;
}

int dialog_count()
{
    int n = 0;
    // The windows of configuration dialogs sit in the same map, so the negated flag adds 1 for a
    // prompt and 0 for them.
    for (auto& [p, d] : state().dialogs)
        n += !d->config;
    return n;
}

std::vector<PromptInfo> prompts()
{
    std::vector<PromptInfo> out;
    for (auto& [p, d] : state().dialogs) {
        if (d->config)
            continue;
        out.push_back(PromptInfo{d->name, d->class_name, d->title, d->icon, d->text, d->icon_size,
                                 d->shown, d->win.centered, d->win.borderless, d->win.xwin});
    }
    return out;
}

// Null names become empty text, since a std::string cannot be built from null. The map owns the
// dialog; the returned pointer is borrowed.
static zd_dialog* make_dialog(const char* name, const char* class_name)
{
    auto d = std::make_unique<zd_dialog>();
    d->name = name ? name : "";
    d->class_name = class_name ? class_name : "";
    d->win.xwin = new_xwin(state().manager.root, 0, 0, 400, 300, false);
    zd_dialog* p = d.get();
    state().dialogs.emplace(p, std::move(d));
    return p;
}

static void destroy_dialog(zd_dialog* d)
{
    // The window id is read from the dialog, so this comes before the erase that destroys it.
    free_xwin(d->win.xwin);
    state().dialogs.erase(d);
}

}  // namespace zdh

using zdh::state;

extern "C" {

zd_manager* zd_manager_current_get(void)
{
    return &state().manager;
}

zd_xwin zd_manager_root_get(zd_manager* m)
{
    return m ? m->root : 0;
}

// Either output may be null, and a null manager gives a size of 0 by 0.
void zd_manager_size_get(zd_manager* m, int* w, int* h)
{
    if (w)
        *w = m ? m->w : 0;
    if (h)
        *h = m ? m->h : 0;
}

zd_container* zd_container_current_get(zd_manager* m)
{
    return m ? &state().container : nullptr;
}

void zd_win_centered_set(zd_win* win, int centered)
{
    if (win)
        win->centered = centered != 0;
}

void zd_win_borderless_set(zd_win* win, int borderless)
{
    if (win)
        win->borderless = borderless != 0;
}

zd_xwin zd_win_xwin_get(zd_win* win)
{
    return win ? win->xwin : 0;
}

zd_dialog* zd_dialog_new(zd_container* container, const char* name, const char* class_name)
{
    zdh::State& st = state();
    // A missing container is only noted: the dialog is still made unless a failure is due.
    if (!container)
        zdh::error("dialog_new without a container");
    if (st.fail_dialogs > 0) {
        st.fail_dialogs--;
        zdh::call("dialog_new failed ", class_name ? class_name : "");
        return nullptr;
    }
    zdh::call("dialog_new ", class_name ? class_name : "");
    return zdh::make_dialog(name, class_name);
}

static zd_dialog* live_dialog(zd_dialog* d, const char* what)
{
    if (d && state().dialogs.count(d))
        return d;
    zdh::error(std::string(what) + " on a dialog that does not exist");
    return nullptr;
}

void zd_dialog_title_set(zd_dialog* d, const char* title)
{
    if (live_dialog(d, "dialog_title_set"))
        d->title = title ? title : "";
}

void zd_dialog_icon_set(zd_dialog* d, const char* icon, int size)
{
    if (live_dialog(d, "dialog_icon_set")) {
        d->icon = icon ? icon : "";
        d->icon_size = size;
    }
}

void zd_dialog_text_set(zd_dialog* d, const char* text)
{
    if (live_dialog(d, "dialog_text_set"))
        d->text = text ? text : "";
}

void zd_dialog_show(zd_dialog* d)
{
    if (live_dialog(d, "dialog_show")) {
        d->shown = true;
        state().windows[d->win.xwin].mapped = true;
    }
}

void zd_dialog_resizable_set(zd_dialog* d, int resizable)
{
    if (live_dialog(d, "dialog_resizable_set"))
        d->resizable = resizable != 0;
}

zd_win* zd_dialog_win_get(zd_dialog* d)
{
    return live_dialog(d, "dialog_win_get") ? &d->win : nullptr;
}

zd_config_dialog* zd_config_dialog_new(zd_container* container, const char* title,
                                       const char* name, const char* class_name,
                                       const char* icon, int icon_size,
                                       const zd_config_view* view, void* data)
{
    zdh::State& st = state();
    if (!container || !view || !name || !class_name) {
        zdh::error("config_dialog_new without a container, view, name or class");
        return nullptr;
    }
    // A duplicate is noted and still created. Lookups go on finding the earlier one, which comes
    // first in config_order.
    if (zd_config_dialog_find(name, class_name))
        zdh::error(std::string("a second configuration dialog ") + class_name);
    auto cfd = std::make_unique<zd_config_dialog>();
    zd_config_dialog* p = cfd.get();
    cfd->title = title ? title : "";
    cfd->name = name;
    cfd->class_name = class_name;
    cfd->icon = icon ? icon : "";
    cfd->icon_size = icon_size;
    // Copied, so the callbacks remain available once the caller's struct is gone.
    cfd->view = *view;
    cfd->canvas = std::make_unique<zd_canvas>();
    // Registered before the callbacks run, so they can already pass the dialog to functions that
    // check for it.
    st.config_dialogs.emplace(p, std::move(cfd));
    st.config_order.push_back(p);
    p->dialog = zdh::make_dialog(name, class_name);
    // Keeps this window out of prompts() and stops zd_object_del() from deleting it on its own.
    p->dialog->config = true;
    p->dialog->title = p->title;
    p->dialog->icon = p->icon;
    zdh::call("config_dialog_new ", name, " ", class_name);
    // The result of create_data replaces the data argument, even when it is null. It is made first
    // because create_widgets receives it.
    p->data = p->view.create_data ? p->view.create_data(p) : data;
    if (p->view.create_widgets)
        p->top = p->view.create_widgets(p, p->canvas.get(), p->data);
    zd_dialog_show(p->dialog);
    return p;
}

int zd_config_dialog_find(const char* name, const char* class_name)
{
    return zd_config_dialog_get(name, class_name) != nullptr;
}

zd_config_dialog* zd_config_dialog_get(const char* name, const char* class_name)
{
    if (!name || !class_name)
        return nullptr;
    for (zd_config_dialog* cfd : state().config_order)
        if (cfd->name == name && cfd->class_name == class_name)
            return cfd;
    return nullptr;
}

void* zd_config_dialog_data_get(zd_config_dialog* cfd)
{
    return zdh::live_cfd(cfd, "config_dialog_data_get") ? cfd->data : nullptr;
}

zd_dialog* zd_config_dialog_dialog_get(zd_config_dialog* cfd)
{
    return zdh::live_cfd(cfd, "config_dialog_dialog_get") ? cfd->dialog : nullptr;
}

void zd_object_del(void* object)
{
    zdh::State& st = state();
    // The kind of object is unknown until its address turns up in one of the two registries.
    if (auto it = st.dialogs.find(object); it != st.dialogs.end()) {
        if (it->second->config) {
            zdh::error("object_del of a configuration dialog's own window");
            return;
        }
        zdh::call("dialog_del ", it->second->class_name);
        // Erases the entry that the iterator points at, so nothing may use the iterator
        // afterwards.
        zdh::destroy_dialog(it->second.get());
        return;
    }
    auto it = st.config_dialogs.find(object);
    if (it == st.config_dialogs.end()) {
        zdh::error("object_del of an object that does not exist");
        return;
    }
    zd_config_dialog* cfd = it->second.get();
    zdh::call("config_dialog_del ", cfd->name, " ", cfd->class_name);
    // Runs while the canvas and the window still exist.
    if (cfd->view.free_data)
        cfd->view.free_data(cfd, cfd->data);
    // From here on zd_config_dialog_data_get() gives null, so a callback run while the canvas is
    // destroyed does not get the released data.
    cfd->data = nullptr;
    zdh::destroy_canvas(std::move(cfd->canvas));
    // Called directly, as zd_object_del() refuses a window marked as config.
    zdh::destroy_dialog(cfd->dialog);
    std::erase(st.config_order, cfd);
    // Comes last because it destroys the dialog that the steps above still read.
    st.config_dialogs.erase(it);
}

}  // extern "C"
