// Holds a list's canvas event handling, the theme's recalculation and the
// list itself frozen while the list is refilled, so the refill redraws
// once; thaws them in the reverse order when it goes out of scope.
#pragma once

#include "zandle.h"

namespace zdm {

class FrozenList {
public:
    FrozenList(zd_canvas* canvas, zd_widget* list) : canvas_(canvas), list_(list)
    {
        zd_canvas_event_freeze(canvas_);
        zd_theme_recalc_freeze();
        zd_widget_ilist_freeze(list_);
    }
    FrozenList(const FrozenList&) = delete;
    FrozenList& operator=(const FrozenList&) = delete;
    ~FrozenList()
    {
        zd_widget_ilist_thaw(list_);
        zd_theme_recalc_thaw();
        zd_canvas_event_thaw(canvas_);
    }

private:
    zd_canvas* canvas_;
    zd_widget* list_;
};

}  // namespace zdm
