// Plain-text pictures of the host's state: any configuration dialog's
// widget tree (so every dialog prints without code of its own), the
// registry and the host's resources.
#include "state.h"

namespace zdh {

static std::string quote(const std::string& s)
{
    return "\"" + s + "\"";
}

// The switch has no default, so a compiler can warn when a new kind is left out; a value outside
// the enumeration comes out as "?".
const char* kind_name(WidgetKind k)
{
    switch (k) {
    case WidgetKind::list: return "box";
    case WidgetKind::table: return "table";
    case WidgetKind::frametable: return "frametable";
    case WidgetKind::framelist: return "framelist";
    case WidgetKind::button: return "button";
    case WidgetKind::entry: return "entry";
    case WidgetKind::radio: return "radio";
    case WidgetKind::icon: return "icon";
    case WidgetKind::ilist: return "ilist";
    }
    return "?";
}

// Prints one widget on one line, then its rows if it is an ilist, then its children by recursion,
// parents before children. The cell is the widget's place in its parent and is left out when
// empty. ilist_no is passed by reference so that the count runs on through the whole tree instead
// of restarting in each branch.
static void print_widget(const zd_widget* w, const std::string& cell, int depth, int& ilist_no,
                         std::string& out)
{
    std::string pad(static_cast<size_t>(depth) * 2, ' ');
    out += pad + kind_name(w->kind);
    switch (w->kind) {
    case WidgetKind::list:
        out += w->horizontal ? " horizontal" : " vertical";
        break;
    case WidgetKind::frametable:
    case WidgetKind::framelist:
        out += " " + quote(w->label);
        break;
    case WidgetKind::button:
        out += " " + quote(w->label);
        if (!w->icon.empty())
            out += " icon=" + w->icon;
        break;
    case WidgetKind::entry:
        out += " " + quote(w->text);
        break;
    case WidgetKind::radio:
        out += " " + quote(w->label) + " value=" + std::to_string(w->value);
        if (w->chosen)
            out += " chosen";
        break;
    case WidgetKind::icon:
        out += " " + w->icon;
        break;
    case WidgetKind::ilist:
        // The number is used before it is raised, so the first ilist printed is #0, the next #1,
        // wherever they sit in the tree.
        out += " #" + std::to_string(ilist_no++) + " rows=" + std::to_string(w->rows.size()) +
               " chosen=" + std::to_string(w->selected);
        break;
    case WidgetKind::table:
        break;
    }
    // Only the kinds a user can operate show their enabled state; for the others the flag is not
    // printed.
    if (w->kind == WidgetKind::button || w->kind == WidgetKind::entry ||
        w->kind == WidgetKind::radio || w->kind == WidgetKind::ilist)
        out += w->disabled ? " disabled" : " enabled";
    if (!cell.empty())
        out += " [" + cell + "]";
    out += "\n";
    if (w->kind == WidgetKind::ilist) {
        for (size_t i = 0; i < w->rows.size(); i++) {
            const IlistRow& r = w->rows[i];
            // Both markers are two characters wide, so the rows stay aligned. The index counts
            // headers too: with a header, "A" and "B" and selected at 2, the line for "B" starts
            // with "> 2". A negative selected marks no row.
            out += pad + (static_cast<int>(i) == w->selected ? "> " : "  ") + std::to_string(i) + " ";
            if (r.header) {
                out += "== " + r.label + " ==\n";
                continue;
            }
            out += quote(r.label) + " value=" + r.value;
            if (r.icon)
                out += " icon=" + r.icon->icon;
            out += "\n";
        }
    }
    for (const Placement& p : w->children)
        print_widget(p.child, p.cell, depth + 1, ilist_no, out);
}

// The pointer is looked up among the open dialogs before anything is read through it, so null or a
// dialog that is no longer listed gives "no dialog" instead of a bad read.
std::string print_dialog(zd_config_dialog* cfd)
{
    State& st = state();
    if (!cfd || !st.config_dialogs.count(cfd))
        return "no dialog\n";
    std::string out = "dialog " + quote(cfd->title) + " " + cfd->name + " " + cfd->class_name +
                      " icon=" + cfd->icon + " flags=" + std::to_string(cfd->view.flags) +
                      (cfd->dialog->resizable ? " resizable" : "") + "\n";
    if (cfd->top) {
        // The numbering starts anew for each printed dialog. The top widget has no cell and begins
        // at depth 1, two spaces in from the dialog line.
        int ilist_no = 0;
        print_widget(cfd->top, "", 1, ilist_no, out);
    }
    return out;
}

// Entries come in the order they were added. The indent of an item is fixed text, so an item added
// late stands under whichever entry precedes it, not necessarily under its own category.
std::string print_registry()
{
    std::string out;
    for (const RegistryEntry& e : state().registry) {
        out += e.category ? "category " : "  item ";
        out += e.path + " weight=" + std::to_string(e.weight) + " label=" + quote(e.label) +
               " icon=" + e.icon;
        // Tests the flag and not the string, so an icon file given as "" still shows, while one
        // given as null does not.
        if (e.has_icon_file)
            out += " icon_file=" + e.icon_file;
        out += "\n";
    }
    if (state().registry.empty())
        out += "registry empty\n";
    return out;
}

// The prompt, module and error lines appear only when there is something to tell; the other lines
// are printed even when their lists are empty or their counts zero.
std::string print_host()
{
    State& st = state();
    std::string out;
    out += "shared strings: " + std::to_string(st.string_refs) + " references, " +
           std::to_string(config_string_refs()) + " held by the configuration\n";
    out += "handlers: " + std::to_string(handler_count()) + "\n";
    out += "input windows:";
    for (zd_xwin w : input_windows()) {
        WindowInfo i = window_info(w);
        out += ' ';
        out += std::to_string(i.x) + "," + std::to_string(i.y) + " " + std::to_string(i.w) + "x" +
               std::to_string(i.h) + (i.mapped ? " mapped" : "");
    }
    out += "\n";
    out += std::string("grab: ") + (st.grab_pointer || st.grab_keyboard ? "held" : "none") + "\n";
    for (const PromptInfo& p : prompts())
        out += "prompt " + quote(p.title) + " " + p.class_name + " icon=" + p.icon + " text=" +
               quote(p.text) + (p.shown ? " shown" : "") + "\n";
    out += "open dialogs:";
    for (zd_config_dialog* cfd : st.config_order)
        out += " " + cfd->class_name;
    out += "\n";
    out += "keys grabbed: " + std::to_string(st.keys_grabbed) +
           ", frame buttons grabbed: " + std::to_string(st.borders_grabbed) +
           ", hardware events frozen: " + std::to_string(st.acpi_freeze) +
           ", saves queued: " + std::to_string(st.saves) + "\n";
    // The name comes from the module and may be null, which std::string cannot be built from, so
    // it is printed as "".
    if (st.module)
        out += "module " + quote(st.module->api->name ? st.module->api->name : "") +
               " version " + std::to_string(st.module->api->version) +
               (st.module->delayed ? " delayed" : "") + "\n";
    for (const std::string& e : st.errors)
        out += "error: " + e + "\n";
    return out;
}

}  // namespace zdh
