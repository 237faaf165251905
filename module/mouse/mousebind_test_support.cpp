/*
 * Finds the dialog's widgets by role and turns the configuration's bindings into lines of text
 * that tests can compare. open() stores the dialog in cfd, and the members below search that
 * dialog again on each call, so a test calls open() first. config_mouse() and config_wheel() read
 * the shell's configuration instead of the dialog's working copies, so an edit shows up there once
 * it has been applied.
 */
#include "mousebind_test_support.h"

#include <algorithm>

namespace zdt {

namespace {

// Keeps a missing string apart from an empty one: null gives "-", while "" stays empty and leaves
// the line ending in a space.
std::string text(const char* s)
{
    return s ? s : "-";
}

// Chooses the first row of an icon list with this label.
bool choose_labelled(zd_widget* ilist, const std::string& label)
{
    auto all = zdh::rows(ilist);
    // Headers never match but still count towards the position, because icon list row numbers
    // include them: below one header at row 0, the first binding is row 1.
    auto it = std::find_if(all.begin(), all.end(), [&](const zdh::Row& r) { return !r.header && r.label == label; });
    return it != all.end() && zdh::choose(ilist, static_cast<int>(it - all.begin()));
}

}  // namespace

zd_config_dialog* MouseDialogTest::open()
{
    cfd = zdh::open_item("keyboard_and_mouse/mouse_bindings");
    return cfd;
}

zd_widget* MouseDialogTest::bindings()
{
    // The binding list is expected first and the action list second; with another number of icon
    // lists the roles are unclear and both accessors return null.
    auto lists = zdh::ilists(cfd);
    return lists.size() == 2 ? lists[0] : nullptr;
}

zd_widget* MouseDialogTest::actions()
{
    auto lists = zdh::ilists(cfd);
    return lists.size() == 2 ? lists[1] : nullptr;
}

zd_widget* MouseDialogTest::params()
{
    return zdh::entry(cfd);
}

zd_widget* MouseDialogTest::button(const std::string& label)
{
    return zdh::button(cfd, label);
}

bool MouseDialogTest::press(const std::string& label)
{
    zd_widget* b = button(label);
    return b && zdh::press(b);
}

bool MouseDialogTest::choose(const std::string& label)
{
    return choose_labelled(bindings(), label);
}

bool MouseDialogTest::choose_action(const std::string& label)
{
    return choose_labelled(actions(), label);
}

bool MouseDialogTest::choose(int row)
{
    return zdh::choose(bindings(), row);
}

std::vector<std::string> MouseDialogTest::rows()
{
    return row_lines(bindings());
}

std::string MouseDialogTest::chosen_action()
{
    const char* label = zd_widget_ilist_selected_label_get(actions());
    return label ? label : "";
}

std::string MouseDialogTest::chosen_context()
{
    for (zd_widget* r : zdh::radios(cfd))
        if (zdh::chosen(r))
            return zdh::label(r);
    return "?";
}

bool MouseDialogTest::radios_disabled()
{
    auto all = zdh::radios(cfd);
    // The count is checked because all_of and none_of both hold for an empty range. With a mix of
    // enabled and disabled radios, this and radios_enabled() are both false.
    return all.size() == 9 && std::all_of(all.begin(), all.end(), zdh::disabled);
}

bool MouseDialogTest::radios_enabled()
{
    auto all = zdh::radios(cfd);
    return all.size() == 9 && std::none_of(all.begin(), all.end(), zdh::disabled);
}

std::vector<std::string> config_mouse()
{
    std::vector<std::string> out;
    for (zd_list_node* n = zd_list_first(zd_config_get()->mouse_bindings); n; n = n->next) {
        auto* b = static_cast<const mouse_binding*>(n->data);
        // button and any_mod are unsigned chars; to_string promotes them to int, so button 3
        // prints as the digit 3.
        out.push_back(std::to_string(b->context) + " " + std::to_string(b->button) + " " +
                      std::to_string(b->modifiers) + " " + std::to_string(b->any_mod) + " " +
                      text(b->action) + " " + text(b->params));
    }
    return out;
}

std::vector<std::string> config_wheel()
{
    std::vector<std::string> out;
    for (zd_list_node* n = zd_list_first(zd_config_get()->wheel_bindings); n; n = n->next) {
        auto* b = static_cast<const wheel_binding*>(n->data);
        out.push_back(std::to_string(b->context) + " " + std::to_string(b->direction) + " " +
                      std::to_string(b->z) + " " + std::to_string(b->modifiers) + " " +
                      std::to_string(b->any_mod) + " " + text(b->action) + " " + text(b->params));
    }
    return out;
}

}  // namespace zdt
