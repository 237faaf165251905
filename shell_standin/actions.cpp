// The action groups the shell offers, as a real desktop lists them: some
// groups without actions, editable commands with example parameters, one
// command under several fixed parameters, and a command listed first with
// fixed parameters and then without.
#include "state.h"

namespace zdh {

namespace {

// Holds a fixed table of action groups and builds from it the lists that users of the C interface
// walk. reset_actions() turns the rows into heap objects: the stores in the host state own them,
// while the lists carry plain pointers to them in table order. zd_action_groups_get() then hands
// out the outer list, so reset() has to run before it is asked for.
struct ActionRow {
    const char* name;
    const char* command;
    const char* fixed;
    const char* example;
    int editable;
};

// A row with an empty vector still becomes a group, with a list to which nothing was appended.
struct GroupRow {
    const char* name;
    std::vector<ActionRow> actions;
};

// In this table an editable row has an example and no fixed parameters, and a row that is not
// editable has no example. desk_flip_by shows both kinds: four rows with fixed parameters such as
// "-1 0", and one editable row with the example "0 0".
const std::vector<GroupRow>& standard_groups()
{
    static const std::vector<GroupRow> groups = {
        {"Window : Actions",
         {{"Move", "window_move", nullptr, nullptr, 0},
          {"Resize", "window_resize", nullptr, nullptr, 0},
          {"Window Menu", "window_menu", nullptr, nullptr, 0},
          {"Raise", "window_raise", nullptr, nullptr, 0},
          {"Lower", "window_lower", nullptr, nullptr, 0},
          {"Close", "window_close", nullptr, nullptr, 0},
          {"Kill", "window_kill", nullptr, nullptr, 0}}},
        {"Gadgets", {}},
        {"Window : State",
         {{"Sticky Mode Toggle", "window_sticky_toggle", nullptr, nullptr, 0},
          {"Iconic Mode Toggle", "window_iconic_toggle", nullptr, nullptr, 0},
          {"Maximize Vertically", "window_maximized_toggle", "default vertical", nullptr, 0},
          {"Maximize Horizontally", "window_maximized_toggle", "default horizontal", nullptr, 0},
          {"Maximize", "window_maximized_toggle", nullptr, nullptr, 0},
          {"Shade Up Mode Toggle", "window_shaded_toggle", nullptr, nullptr, 0}}},
        {"Desktop",
         {{"Flip Desktop Left", "desk_flip_by", "-1 0", nullptr, 0},
          {"Flip Desktop Right", "desk_flip_by", "1 0", nullptr, 0},
          {"Flip Desktop Up", "desk_flip_by", "0 -1", nullptr, 0},
          {"Flip Desktop Down", "desk_flip_by", "0 1", nullptr, 0},
          {"Flip Desktop By...", "desk_flip_by", nullptr, "0 0", 1},
          {"Flip Desktop Linearly...", "desk_linear_flip_by", nullptr, "1", 1},
          {"Switch To Desktop...", "desk_linear_flip_to", nullptr, "0", 1},
          {"Show The Desktop", "desk_deskshow_toggle", nullptr, nullptr, 0},
          {"Lock", "desk_lock", nullptr, nullptr, 0}}},
        {"Screen",
         {{"Send Mouse To Screen...", "screen_send_to", nullptr, "0", 1},
          {"Send Mouse Forward/Back Screens", "screen_send_by", nullptr, "1", 1}}},
        {"Keyboard Layouts", {}},
        {"Menu",
         {{"Show Main Menu", "menu_show", "main", nullptr, 0},
          {"Show Favorites Menu", "menu_show", "favorites", nullptr, 0},
          {"Show Clients Menu", "menu_show", "clients", nullptr, 0},
          {"Show Menu...", "menu_show", nullptr, "main", 1}}},
        {"Launch",
         {{"Defined Command", "exec", nullptr, "program --option", 1},
          {"Run Everything Launcher", "everything", nullptr, nullptr, 0}}},
        {"Window : List",
         {{"Next Window", "winlist", "next", nullptr, 0},
          {"Previous Window", "winlist", "prev", nullptr, 0}}},
        {"Session",
         {{"Restart", "restart", nullptr, nullptr, 0},
          {"Log Out", "logout", nullptr, nullptr, 0}}},
        {"Power",
         {{"Dim Screen", "dim_screen", nullptr, nullptr, 0},
          {"Suspend", "suspend", nullptr, nullptr, 0},
          {"Hibernate", "hibernate", nullptr, nullptr, 0},
          {"Brightness", "backlight", nullptr, "100", 1}}},
    };
    return groups;
}

}  // namespace

void reset_actions(State& st)
{
    // The old pointer is overwritten without being freed, so reset() frees the earlier lists and
    // empties both stores before it calls this.
    st.groups = zd_list_new();
    for (const GroupRow& g : standard_groups()) {
        auto group = std::make_unique<zd_action_group>();
        group->name = g.name;
        group->actions = zd_list_new();
        for (const ActionRow& a : g.actions) {
            // The braces fill the description by position, so the values must stay in the order of
            // its fields.
            auto d = std::make_unique<zd_action_description>(
                zd_action_description{a.name, a.command, a.fixed, a.example, a.editable});
            // The list takes the raw address before ownership moves to the store. Moving a
            // unique_ptr leaves the object where it is, so the address holds until action_store is
            // cleared.
            zd_list_append(group->actions, d.get());
            st.action_store.push_back(std::move(d));
        }
        zd_list_append(st.groups, group.get());
        st.group_store.push_back(std::move(group));
    }
}

}  // namespace zdh

// This is the host's own list, not a copy: the next reset() frees it, and a pointer kept from
// before must not be used after that.
extern "C" zd_list* zd_action_groups_get(void)
{
    return zdh::state().groups;
}
