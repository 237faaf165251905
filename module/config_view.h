// Opening a settings dialog of the module as a configuration dialog of the
// shell, whose view makes, applies and frees a dialog object.
#pragma once

#include <memory>

#include "translate.h"
#include "zandle.h"

namespace zdm {

// What the shell knows a dialog by.
struct DialogIdentity {
    const char* title;  // translated when shown
    const char* class_name;
    const char* icon;
    unsigned char view_flags;
};

// None while a dialog of the same class is open; otherwise the new
// configuration dialog (or none), whose data is a `Dialog` made from it.
// `Dialog` builds its widgets in create_widgets(canvas), writes the
// configuration in apply() and lets go of everything it holds when it is
// destroyed.
template <typename Dialog>
zd_config_dialog* open_config_dialog(zd_container* container, const DialogIdentity& id)
{
    if (zd_config_dialog_find("ZD", id.class_name))
        return nullptr;
    zd_config_view view{};
    view.flags = id.view_flags;
    // The configuration dialog owns the data from create_data to free_data.
    view.create_data = [](zd_config_dialog* cfd) -> void* { return std::make_unique<Dialog>(cfd).release(); };
    view.free_data = [](zd_config_dialog*, void* data) { std::unique_ptr<Dialog>(static_cast<Dialog*>(data)); };
    view.apply = [](zd_config_dialog*, void* data) { return static_cast<Dialog*>(data)->apply(); };
    view.create_widgets = [](zd_config_dialog*, zd_canvas* canvas, void* data) {
        return static_cast<Dialog*>(data)->create_widgets(canvas);
    };
    return zd_config_dialog_new(container, tr(id.title), "ZD", id.class_name, id.icon, 0, &view, nullptr);
}

}  // namespace zdm
