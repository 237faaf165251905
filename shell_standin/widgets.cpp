// Widgets in memory: boxes, tables and frames that remember their layout,
// buttons, entries, radio groups, icons and icon lists, on canvases whose
// event handling (like the theme's recalculation) can be frozen.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "state.h"

namespace zdh {

// Keeps widgets as records owned by their canvas, next to one shared set of live pointers that is
// consulted before a widget is read. The zd_ functions build layouts, fill icon lists and change
// state; the zdh functions find widgets by walking down from a dialog's top widget and act on them
// as a user would, partly through those same zd_ setters. A bad call is recorded as an error and
// gives back a neutral value such as null or -1. The check here looks the pointer up without
// following it, so a pointer to a destroyed widget can still be tested.
static bool live(const zd_widget* w, const char* what)
{
    if (state().live_widgets.contains(w))
        return true;
    error(std::string(what) + " on a widget that does not exist");
    return false;
}

// Liveness has to be checked first, because reading the kind follows the pointer.
static bool live_kind(const zd_widget* w, WidgetKind kind, const char* what)
{
    if (!live(w, what))
        return false;
    if (w->kind != kind) {
        error(std::string(what) + " on a widget of another kind");
        return false;
    }
    return true;
}

// Makes the widget, hands it to the canvas and enters it in the live set. The returned pointer is
// borrowed: the canvas owns the widget until it is destroyed or, for a row icon, until append_row
// takes it over.
static zd_widget* new_widget(zd_canvas* canvas, WidgetKind kind)
{
    if (!canvas) {
        error("widget made without a canvas");
        return nullptr;
    }
    auto w = std::make_unique<zd_widget>();
    w->kind = kind;
    w->canvas = canvas;
    zd_widget* p = w.get();
    // The raw pointer is taken before the move because w is empty afterwards; it also serves as
    // the key by which append_row finds the owner again.
    canvas->widgets.emplace(p, std::move(w));
    state().live_widgets.insert(p);
    return p;
}

// Links a child into a parent's layout in both directions. The parent keeps a plain pointer and
// the cell text, while the child stays owned by its canvas. Callers have already checked the
// parent.
static void adopt(zd_widget* parent, zd_widget* child, std::string cell)
{
    if (!live(child, "appending a child"))
        return;
    if (child->parent)
        error("widget appended to a second parent");
    child->parent = parent;
    parent->children.push_back(Placement{child, std::move(cell)});
}

// Drops the rows of an icon list together with their icons. Selection and shown row are left as
// they are, so a caller that keeps the list must reset them too.
static void forget_rows(zd_widget* il)
{
    // Row icons are owned by their rows, so clearing the rows frees them. Their pointers must
    // leave the live set first, or the set would hold addresses of freed widgets.
    for (IlistRow& r : il->rows)
        if (r.icon)
            state().live_widgets.erase(r.icon.get());
    il->rows.clear();
}

// Takes ownership of the canvas, removes its widgets from the live set and then lets the canvas go
// with everything it owns. Null is accepted and does nothing.
void destroy_canvas(std::unique_ptr<zd_canvas> canvas)
{
    if (!canvas)
        return;
    for (auto& [p, w] : canvas->widgets) {
        state().live_widgets.erase(p);
        // Icons that were moved into rows are no longer in canvas->widgets, so this loop would
        // miss them without going through the icon lists.
        if (w->kind == WidgetKind::ilist)
            forget_rows(w.get());
    }
}

// ---- the user's side -------------------------------------------------------

static void collect(zd_widget* w, std::vector<zd_widget*>& out)
{
    // The widget goes in before its children, and children follow in the order they were appended.
    // The lookups by label or kind depend on this order when several widgets match. Row icons are
    // not children and so do not appear.
    out.push_back(w);
    for (const Placement& p : w->children)
        collect(p.child, out);
}

// Lists top and everything below it. A top that is not live gives an empty list, and unlike live()
// this records no error.
std::vector<zd_widget*> widgets(zd_widget* top)
{
    std::vector<zd_widget*> out;
    if (state().live_widgets.contains(top))
        collect(top, out);
    return out;
}

// Filters the dialog's widget tree by kind and keeps the tree order.
static std::vector<zd_widget*> of_kind(zd_config_dialog* cfd, WidgetKind kind)
{
    std::vector<zd_widget*> out;
    for (zd_widget* w : widgets(config_dialog_top(cfd)))
        if (w->kind == kind)
            out.push_back(w);
    return out;
}

std::vector<zd_widget*> ilists(zd_config_dialog* cfd)
{
    return of_kind(cfd, WidgetKind::ilist);
}

// Finds a button by its exact label. With two buttons of the same label the first in tree order
// wins; null means there is none.
zd_widget* button(zd_config_dialog* cfd, const std::string& label)
{
    for (zd_widget* w : of_kind(cfd, WidgetKind::button))
        if (w->label == label)
            return w;
    return nullptr;
}

zd_widget* entry(zd_config_dialog* cfd)
{
    auto all = of_kind(cfd, WidgetKind::entry);
    return all.empty() ? nullptr : all.front();
}

std::vector<zd_widget*> radios(zd_config_dialog* cfd)
{
    return of_kind(cfd, WidgetKind::radio);
}

zd_widget* radio(zd_config_dialog* cfd, const std::string& label)
{
    for (zd_widget* w : radios(cfd))
        if (w->label == label)
            return w;
    return nullptr;
}

// Clicks a button. False means it could not be clicked; a disabled button is refused without
// recording an error. A button without a callback still counts as pressed.
bool press(zd_widget* b)
{
    if (!live_kind(b, WidgetKind::button, "press") || b->disabled)
        return false;
    call("press ", show(b->label.c_str()));
    // The callback may close the dialog and destroy b, so b must not be read after this call.
    if (b->func)
        b->func(b->data, b->data2);
    return true;
}

// Chooses a row as a user would. Rows out of range and header rows give false. Choosing the row
// that is already selected gives true, although the setter then does nothing and the row's
// callback does not run again.
bool choose(zd_widget* il, int row)
{
    if (!live_kind(il, WidgetKind::ilist, "choose") || il->disabled)
        return false;
    if (row < 0 || row >= static_cast<int>(il->rows.size()) || il->rows[row].header)
        return false;
    zd_widget_ilist_selected_set(il, row);
    return true;
}

// Stores the text in the widget and, if there is a slot, replaces the caller's string as well. The
// slot's old string is released with free, so it must be null or come from malloc or strdup; the
// new one belongs to whoever owns the slot.
static void set_text(zd_widget* e, const std::string& text)
{
    e->text = text;
    if (e->text_slot) {
        std::free(*e->text_slot);
        *e->text_slot = strdup(text.c_str());
    }
}

// Replaces the whole text and then runs the change callback, even when the text is the same as
// before. zd_widget_entry_text_set and zd_widget_entry_clear change the text without running it.
bool type(zd_widget* e, const std::string& text)
{
    if (!live_kind(e, WidgetKind::entry, "type") || e->disabled)
        return false;
    set_text(e, text);
    // The text and slot are updated first, so the callback sees the new value. It may also destroy
    // e, which is not read afterwards.
    if (e->func)
        e->func(e->data, e->data2);
    return true;
}

bool pick(zd_widget* r)
{
    if (!live_kind(r, WidgetKind::radio, "pick") || r->disabled)
        return false;
    zd_widget_radio_toggle_set(r, 1);
    return true;
}

// Copies the rows out, so the result stays usable after the list is cleared. A row without an icon
// gets an empty icon name.
std::vector<Row> rows(zd_widget* il)
{
    std::vector<Row> out;
    if (!live_kind(il, WidgetKind::ilist, "rows"))
        return out;
    for (const IlistRow& r : il->rows)
        out.push_back(Row{r.header, r.label, r.value, r.icon ? r.icon->icon : std::string()});
    return out;
}

// Gives -1 both when no row is selected and when il is not a live icon list; the recorded error
// tells the two apart.
int selected(zd_widget* il)
{
    return live_kind(il, WidgetKind::ilist, "selected") ? il->selected : -1;
}

std::string icon_size(zd_widget* il)
{
    if (!live_kind(il, WidgetKind::ilist, "icon_size"))
        return "";
    return std::to_string(il->icon_w) + "x" + std::to_string(il->icon_h);
}

int shown_row(zd_widget* il)
{
    return live_kind(il, WidgetKind::ilist, "shown_row") ? il->shown : -1;
}

bool disabled(zd_widget* w)
{
    return live(w, "disabled") && w->disabled;
}

std::string text(zd_widget* e)
{
    return live_kind(e, WidgetKind::entry, "text") ? e->text : std::string();
}

bool chosen(zd_widget* r)
{
    return live_kind(r, WidgetKind::radio, "chosen") && r->chosen;
}

std::string label(zd_widget* w)
{
    return live(w, "label") ? w->label : std::string();
}

int redraws(zd_widget* il)
{
    return live_kind(il, WidgetKind::ilist, "redraws") ? il->redraws : 0;
}

int canvas_redraws(zd_widget* w)
{
    return live(w, "canvas_redraws") ? w->canvas->redraws : 0;
}

int theme_recalcs()
{
    return state().theme_recalcs;
}

// Tells whether a freeze is still waiting for its thaw in the theme, an icon list or a canvas.
// Canvases are reached through their live widgets, so one without widgets is not looked at.
bool frozen_anywhere()
{
    State& st = state();
    if (st.theme_freeze)
        return true;
    return std::any_of(st.live_widgets.begin(), st.live_widgets.end(),
                       [](const zd_widget* w) { return w->freeze || w->canvas->freeze; });
}

}  // namespace zdh

using zdh::live;
using zdh::live_kind;
using zdh::new_widget;
using zdh::state;

extern "C" {

// Freezes nest: each one needs its own thaw.
void zd_canvas_event_freeze(zd_canvas* canvas)
{
    if (!canvas) {
        zdh::error("canvas_event_freeze without a canvas");
        return;
    }
    canvas->freeze++;
}

void zd_canvas_event_thaw(zd_canvas* canvas)
{
    if (!canvas || canvas->freeze <= 0) {
        zdh::error("canvas_event_thaw without a freeze");
        return;
    }
    // Only the thaw that brings the count to 0 counts as a redraw. Two freezes followed by two
    // thaws take it 2, 1, 0 and add one redraw, not two.
    if (--canvas->freeze == 0)
        canvas->redraws++;
}

void zd_theme_recalc_freeze(void)
{
    state().theme_freeze++;
}

void zd_theme_recalc_thaw(void)
{
    if (state().theme_freeze <= 0) {
        zdh::error("theme_recalc_thaw without a freeze");
        return;
    }
    // As with the canvas, nested freezes end in a single recalculation, counted at the outermost
    // thaw.
    if (--state().theme_freeze == 0)
        state().theme_recalcs++;
}

zd_canvas* zd_widget_canvas_get(zd_widget* w)
{
    return live(w, "widget_canvas_get") ? w->canvas : nullptr;
}

void zd_widget_disabled_set(zd_widget* w, int d)
{
    if (live(w, "widget_disabled_set"))
        w->disabled = d != 0;
}

int zd_widget_disabled_get(zd_widget* w)
{
    return live(w, "widget_disabled_get") && w->disabled;
}

void zd_widget_size_min_set(zd_widget* w, int mw, int mh)
{
    if (!live(w, "widget_size_min_set"))
        return;
    w->min_w = mw;
    w->min_h = mh;
}

// Reports the minimum size, where either output pointer may be null. A widget that is not live
// gives 0 by 0. For an icon list the stored minimum is a lower bound that the rows can raise.
void zd_widget_size_min_get(zd_widget* w, int* mw, int* mh)
{
    int rw = 0, rh = 0;
    if (live(w, "widget_size_min_get")) {
        rw = w->min_w;
        rh = w->min_h;
        if (w->kind == WidgetKind::ilist) {
            // An icon list is at least as wide as its widest row.
            size_t longest = 0;
            for (const IlistRow& r : w->rows)
                longest = std::max(longest, r.label.size());
            // With icons 16 wide and a longest label of 10 bytes this is 16 + 8 + 70 = 94, unless
            // the stored minimum is larger. The length is in bytes, so a label with multi-byte
            // characters counts as longer than it looks.
            rw = std::max(rw, w->icon_w + 8 + 7 * static_cast<int>(longest));
            // A row is at least 16 high even when the icons are smaller: three rows need 72 with
            // icons 24 high and 48 with icons 8 high.
            rh = std::max(rh, static_cast<int>(w->rows.size()) * std::max(w->icon_h, 16));
        }
    }
    if (mw)
        *mw = rw;
    if (mh)
        *mh = rh;
}

zd_widget* zd_widget_list_add(zd_canvas* canvas, int homogeneous, int horizontal)
{
    zd_widget* w = new_widget(canvas, WidgetKind::list);
    if (w) {
        w->homogeneous = homogeneous;
        w->horizontal = horizontal;
    }
    return w;
}

void zd_widget_list_object_append(zd_widget* list, zd_widget* child, int fill, int expand,
                                  double align)
{
    if (!live_kind(list, WidgetKind::list, "widget_list_object_append"))
        return;
    char cell[64];
    // Placement is kept as text for later comparison or printing; fill 1, expand 0 and align 0.5
    // become "fill 1 expand 0 align 0.50". A longer result would be cut at the buffer's size, not
    // written past it.
    snprintf(cell, sizeof cell, "fill %d expand %d align %.2f", fill, expand, align);
    zdh::adopt(list, child, cell);
}

zd_widget* zd_widget_table_add(zd_canvas* canvas, int homogeneous)
{
    zd_widget* w = new_widget(canvas, WidgetKind::table);
    if (w)
        w->homogeneous = homogeneous;
    return w;
}

zd_widget* zd_widget_frametable_add(zd_canvas* canvas, const char* title, int homogeneous)
{
    zd_widget* w = new_widget(canvas, WidgetKind::frametable);
    if (w) {
        w->label = title ? title : "";
        w->homogeneous = homogeneous;
    }
    return w;
}

// Serves plain and framed tables alike, which is why it checks liveness first and then compares
// the kind with both, where live_kind could match just one.
void zd_widget_table_object_append(zd_widget* table, zd_widget* child, int col, int row,
                                   int colspan, int rowspan, int fill_w, int fill_h,
                                   int expand_w, int expand_h)
{
    if (!live(table, "widget_table_object_append"))
        return;
    if (table->kind != WidgetKind::table && table->kind != WidgetKind::frametable) {
        zdh::error("widget_table_object_append on a widget that is no table");
        return;
    }
    char cell[96];
    // Column comes before row, and columns before rows in the span: column 0, row 1, two columns
    // wide and one row high starts with "cell 0,1 span 2x1".
    snprintf(cell, sizeof cell, "cell %d,%d span %dx%d fill %d,%d expand %d,%d", col, row,
             colspan, rowspan, fill_w, fill_h, expand_w, expand_h);
    zdh::adopt(table, child, cell);
}

zd_widget* zd_widget_framelist_add(zd_canvas* canvas, const char* title, int horizontal)
{
    zd_widget* w = new_widget(canvas, WidgetKind::framelist);
    if (w) {
        w->label = title ? title : "";
        w->horizontal = horizontal;
    }
    return w;
}

void zd_widget_framelist_object_append(zd_widget* framelist, zd_widget* child)
{
    if (live_kind(framelist, WidgetKind::framelist, "widget_framelist_object_append"))
        zdh::adopt(framelist, child, "");
}

zd_widget* zd_widget_button_add(zd_canvas* canvas, const char* label, const char* icon,
                                zd_widget_cb func, void* data, void* data2)
{
    zd_widget* w = new_widget(canvas, WidgetKind::button);
    if (w) {
        w->label = label ? label : "";
        w->icon = icon ? icon : "";
        w->func = func;
        w->data = data;
        w->data2 = data2;
    }
    return w;
}

// Makes an entry tied to a caller's string. The slot pointer is kept, so the slot must stay valid
// for as long as the entry's text can be changed.
zd_widget* zd_widget_entry_add(zd_canvas* canvas, char** text_slot, zd_widget_cb change,
                               void* data, void* data2)
{
    zd_widget* w = new_widget(canvas, WidgetKind::entry);
    if (w) {
        w->text_slot = text_slot;
        w->func = change;
        w->data = data;
        w->data2 = data2;
        // The starting text is copied from the slot, which is left untouched until the first
        // change. A null slot or a null string leaves the entry empty.
        if (text_slot && *text_slot)
            w->text = *text_slot;
    }
    return w;
}

void zd_widget_entry_text_set(zd_widget* e, const char* text)
{
    // The text is turned into a separate string before set_text frees the slot's old one, so
    // passing the slot's own string here works.
    if (live_kind(e, WidgetKind::entry, "widget_entry_text_set"))
        zdh::set_text(e, text ? text : "");
}

// The pointer refers to the entry's own storage and is good until the text changes or the entry is
// destroyed.
const char* zd_widget_entry_text_get(zd_widget* e)
{
    return live_kind(e, WidgetKind::entry, "widget_entry_text_get") ? e->text.c_str() : nullptr;
}

void zd_widget_entry_clear(zd_widget* e)
{
    // The slot, if there is one, ends up with an allocated empty string, not null.
    if (live_kind(e, WidgetKind::entry, "widget_entry_clear"))
        zdh::set_text(e, "");
}

zd_radio_group* zd_widget_radio_group_new(zd_canvas* canvas, int* value_slot)
{
    if (!canvas) {
        zdh::error("radio group made without a canvas");
        return nullptr;
    }
    // The canvas holds each group through its own pointer, so the address returned here survives
    // later additions to the list.
    canvas->groups.push_back(std::make_unique<zd_radio_group>());
    canvas->groups.back()->slot = value_slot;
    return canvas->groups.back().get();
}

zd_widget* zd_widget_radio_add(zd_canvas* canvas, const char* label, int value,
                               zd_radio_group* group)
{
    if (!group) {
        zdh::error("radio added without a group");
        return nullptr;
    }
    zd_widget* w = new_widget(canvas, WidgetKind::radio);
    if (!w)
        return nullptr;
    w->label = label ? label : "";
    w->value = value;
    w->group = group;
    // At most one radio of a group starts out chosen. With 2 in the slot and radios added with
    // values 1, 2 and 2, the second is chosen and the third is not, though its value matches.
    bool taken = std::any_of(group->radios.begin(), group->radios.end(),
                             [](zd_widget* r) { return r->chosen; });
    w->chosen = !taken && group->slot && *group->slot == value;
    group->radios.push_back(w);
    return w;
}

// Switching a radio on switches off the others of its group and writes its value to the slot.
// Switching it off clears just that radio and leaves the slot as it was, so a group can have none
// chosen.
void zd_widget_radio_toggle_set(zd_widget* r, int on)
{
    if (!live_kind(r, WidgetKind::radio, "widget_radio_toggle_set"))
        return;
    if (!on) {
        r->chosen = false;
        return;
    }
    for (zd_widget* other : r->group->radios)
        other->chosen = other == r;
    if (r->group->slot)
        *r->group->slot = r->value;
}

zd_widget* zd_icon_add(zd_canvas* canvas)
{
    return new_widget(canvas, WidgetKind::icon);
}

void zd_util_icon_theme_set(zd_widget* icon, const char* name)
{
    if (live_kind(icon, WidgetKind::icon, "util_icon_theme_set"))
        icon->icon = name ? name : "";
}

zd_widget* zd_widget_ilist_add(zd_canvas* canvas, int icon_w, int icon_h, const char** value_slot)
{
    zd_widget* w = new_widget(canvas, WidgetKind::ilist);
    if (w) {
        w->icon_w = icon_w;
        w->icon_h = icon_h;
        w->value_slot = value_slot;
    }
    return w;
}

void zd_widget_ilist_freeze(zd_widget* il)
{
    if (live_kind(il, WidgetKind::ilist, "widget_ilist_freeze"))
        il->freeze++;
}

void zd_widget_ilist_thaw(zd_widget* il)
{
    if (!live_kind(il, WidgetKind::ilist, "widget_ilist_thaw"))
        return;
    if (il->freeze <= 0) {
        zdh::error("widget_ilist_thaw without a freeze");
        return;
    }
    // Counted like the canvas thaw: filling a list between nested freezes costs one redraw, at the
    // last thaw.
    if (--il->freeze == 0)
        il->redraws++;
}

// Empties the list and forgets the selection, so that choosing row 0 of the new contents counts as
// a change and runs its callback. The value slot keeps its last value.
void zd_widget_ilist_clear(zd_widget* il)
{
    if (!live_kind(il, WidgetKind::ilist, "widget_ilist_clear"))
        return;
    zdh::forget_rows(il);
    il->selected = -1;
    il->shown = -1;
}

void zd_widget_ilist_go(zd_widget* il)
{
    if (live_kind(il, WidgetKind::ilist, "widget_ilist_go"))
        il->finished++;
}

// Adds a row or header and takes over its icon. The row is added even if the icon is refused; it
// then has none.
static void append_row(zd_widget* il, zd_widget* icon, const char* label, zd_ilist_cb func,
                       void* data, const char* value, bool header)
{
    IlistRow row;
    row.header = header;
    row.label = label ? label : "";
    row.value = value ? value : "";
    row.func = func;
    row.data = data;
    if (icon && live(icon, "row icon")) {
        auto& owned = icon->canvas->widgets;
        auto it = owned.find(icon);
        // An icon can be taken over if its canvas still owns it and no layout holds it. One
        // already given to a row is gone from the map, and one with a parent must stay because the
        // parent's children point to it.
        if (it == owned.end() || icon->parent) {
            zdh::error("row icon owned elsewhere");
        } else {
            // Ownership moves before the map entry is erased; erasing first would destroy the
            // icon. Its address does not change, so the entry in the live set remains right.
            row.icon = std::move(it->second);
            owned.erase(it);
        }
    }
    il->rows.push_back(std::move(row));
}

void zd_widget_ilist_append(zd_widget* il, zd_widget* icon, const char* label, zd_ilist_cb func,
                            void* data, const char* value)
{
    if (live_kind(il, WidgetKind::ilist, "widget_ilist_append"))
        append_row(il, icon, label, func, data, value, false);
}

void zd_widget_ilist_header_append(zd_widget* il, zd_widget* icon, const char* label)
{
    if (live_kind(il, WidgetKind::ilist, "widget_ilist_header_append"))
        append_row(il, icon, label, nullptr, nullptr, nullptr, true);
}

int zd_widget_ilist_count(zd_widget* il)
{
    return live_kind(il, WidgetKind::ilist, "widget_ilist_count") ? static_cast<int>(il->rows.size()) : 0;
}

int zd_widget_ilist_selected_get(zd_widget* il)
{
    return live_kind(il, WidgetKind::ilist, "widget_ilist_selected_get") ? il->selected : -1;
}

// Selects row n, stores its value in the slot and runs its callback, in that order, so the
// callback already finds the new selection and value.
void zd_widget_ilist_selected_set(zd_widget* il, int n)
{
    if (!live_kind(il, WidgetKind::ilist, "widget_ilist_selected_set"))
        return;
    // Header rows cannot be chosen; choosing the chosen row changes nothing.
    if (n < 0 || n >= static_cast<int>(il->rows.size()) || il->rows[n].header || il->selected == n)
        return;
    il->selected = n;
    const IlistRow& row = il->rows[n];
    if (il->value_slot) {
        // The slot holds a shared string, so the old reference is given back and a new one taken.
        // The row keeps its own copy of the value, which does not depend on the old reference.
        zd_stringshare_del(*il->value_slot);
        *il->value_slot = zd_stringshare_add(row.value.c_str());
    }
    zd_ilist_cb func = row.func;
    void* data = row.data;
    if (func)
        func(data);
}

// Forgets the selection without touching the value slot or running a callback.
void zd_widget_ilist_unselect(zd_widget* il)
{
    if (live_kind(il, WidgetKind::ilist, "widget_ilist_unselect"))
        il->selected = -1;
}

// Shared lookup for the nth functions. A wrong widget is recorded as an error, while an index out
// of range just gives null. The pointer is good until rows are added or cleared.
static const IlistRow* nth_row(zd_widget* il, int n, const char* what)
{
    if (!live_kind(il, WidgetKind::ilist, what))
        return nullptr;
    if (n < 0 || n >= static_cast<int>(il->rows.size()))
        return nullptr;
    return &il->rows[n];
}

int zd_widget_ilist_nth_is_header(zd_widget* il, int n)
{
    const IlistRow* r = nth_row(il, n, "widget_ilist_nth_is_header");
    return r && r->header;
}

const char* zd_widget_ilist_nth_label_get(zd_widget* il, int n)
{
    const IlistRow* r = nth_row(il, n, "widget_ilist_nth_label_get");
    return r ? r->label.c_str() : nullptr;
}

void zd_widget_ilist_nth_label_set(zd_widget* il, int n, const char* label)
{
    if (nth_row(il, n, "widget_ilist_nth_label_set"))
        il->rows[n].label = label ? label : "";
}

const char* zd_widget_ilist_nth_value_get(zd_widget* il, int n)
{
    const IlistRow* r = nth_row(il, n, "widget_ilist_nth_value_get");
    // Headers have no value and give null; an ordinary row added without a value gives an empty
    // string.
    return r && !r->header ? r->value.c_str() : nullptr;
}

const char* zd_widget_ilist_selected_label_get(zd_widget* il)
{
    if (!live_kind(il, WidgetKind::ilist, "widget_ilist_selected_label_get") || il->selected < 0)
        return nullptr;
    // The index needs no upper check: it is set after a range check, appending does not shorten
    // the list, and clearing resets it to -1.
    return il->rows[il->selected].label.c_str();
}

void zd_widget_ilist_nth_show(zd_widget* il, int n, int top)
{
    (void)top;
    if (nth_row(il, n, "widget_ilist_nth_show"))
        il->shown = n;
}

}  // extern "C"
