// The mouse bindings dialog: opening, its layout, the context radios, the
// action and parameters shown for a binding, what a commit stores, delete,
// delete all, apply and what closing leaves behind.
#include <algorithm>

#include "mousebind_test_support.h"

namespace {

using zdt::config_mouse;
using zdt::config_wheel;
using zdt::MouseDialogTest;
using Lines = std::vector<std::string>;

// The added newline ties the match to the end of a printed line, so a longer line that merely
// begins with the text doesn't count. The start isn't tied: a line with deeper indentation would
// match too.
bool has_line(const std::string& picture, const std::string& line)
{
    return picture.find(line + "\n") != std::string::npos;
}

// Covers a fresh dialog on an empty configuration: one instance, its title and flags, the position
// and state of its widgets, and how often the two lists were redrawn while being filled.
TEST_F(MouseDialogTest, OpensOnceWithItsLayout)
{
    ASSERT_TRUE(open());
    // A second request for the same item yields no new dialog while the first is open, and the
    // count below stays at one.
    EXPECT_EQ(zdh::open_item("keyboard_and_mouse/mouse_bindings"), nullptr);
    EXPECT_EQ(zdh::config_dialogs().size(), 1u);
    EXPECT_EQ(zdh::config_dialog_title(cfd), "Mouse Bindings Settings");
    EXPECT_EQ(zdh::config_dialog_flags(cfd), 0);
    EXPECT_TRUE(zdh::config_dialog_resizable(cfd));

    std::string picture = zdh::print_dialog(cfd);
    SCOPED_TRACE(picture);
    // Each line is looked up on its own, so neither the order of the lines nor extra ones, such as
    // the rows of the action list, are checked. With no bindings, only Add and Restore are
    // enabled, and "Any" is chosen although its radio is disabled.
    const char* const lines[] = {
        "dialog \"Mouse Bindings Settings\" ZD keyboard_and_mouse/mouse_bindings icon=preferences-desktop-mouse flags=0 resizable",
        "  box horizontal",
        "    frametable \"Mouse Bindings\" [fill 1 expand 1 align 0.50]",
        "      ilist #0 rows=0 chosen=-1 enabled [cell 0,0 span 2x1 fill 1,1 expand 1,1]",
        "      button \"Add Binding\" enabled [cell 0,1 span 1x1 fill 1,0 expand 1,0]",
        "      button \"Delete Binding\" disabled [cell 1,1 span 1x1 fill 1,0 expand 1,0]",
        "      button \"Modify Binding\" disabled [cell 0,2 span 1x1 fill 1,0 expand 1,0]",
        "      button \"Delete All\" disabled [cell 1,2 span 1x1 fill 1,0 expand 1,0]",
        "      button \"Restore Default Bindings\" icon=zandle enabled [cell 0,3 span 2x1 fill 1,0 expand 1,0]",
        "    table [fill 1 expand 1 align 0.50]",
        "      framelist \"Action\" [cell 0,0 span 3x1 fill 1,1 expand 1,1]",
        "      framelist \"Action Params\" [cell 0,1 span 3x1 fill 1,1 expand 1,0]",
        "        entry \"\" disabled",
        "      frametable \"Action Context\" [cell 0,2 span 3x1 fill 1,1 expand 1,0]",
        "        radio \"Any\" value=9 chosen disabled [cell 0,0 span 1x1 fill 1,1 expand 1,1]",
        "        radio \"Border\" value=2 disabled [cell 0,1 span 1x1 fill 1,1 expand 1,1]",
        "        radio \"Menu\" value=6 disabled [cell 0,2 span 1x1 fill 1,1 expand 1,1]",
        "        radio \"Win List\" value=7 disabled [cell 1,0 span 1x1 fill 1,1 expand 1,1]",
        "        radio \"Popup\" value=8 disabled [cell 1,1 span 1x1 fill 1,1 expand 1,1]",
        "        radio \"Zone\" value=3 disabled [cell 1,2 span 1x1 fill 1,1 expand 1,1]",
        "        radio \"Container\" value=4 disabled [cell 2,0 span 1x1 fill 1,1 expand 1,1]",
        "        radio \"Manager\" value=5 disabled [cell 2,1 span 1x1 fill 1,1 expand 1,1]",
        "        radio \"None\" value=0 disabled [cell 2,2 span 1x1 fill 1,1 expand 1,1]",
    };
    // EXPECT instead of ASSERT lets the loop go on, so one run names every missing line, and the
    // trace above prints the whole picture beside them.
    for (const char* line : lines)
        EXPECT_TRUE(has_line(picture, line)) << line;
    // The minimum height comes from action_list_height, which mouse_look sets to 200.
    int w = 0, h = 0;
    zd_widget_size_min_get(actions(), &w, &h);
    EXPECT_GE(h, 200);
    // Groups without actions get no header; the first action is row 1.
    auto action_rows = zdh::rows(actions());
    // Must stop the test here if it fails, since the next checks index rows 0 and 1.
    ASSERT_GT(action_rows.size(), 2u);
    EXPECT_TRUE(action_rows[0].header);
    EXPECT_EQ(action_rows[1].value, "0 0");
    EXPECT_EQ(std::count_if(action_rows.begin(), action_rows.end(),
                            [](const zdh::Row& r) { return r.label == "Gadgets"; }),
              0);
    // The list and the action list were filled inside one freeze each.
    EXPECT_EQ(zdh::redraws(bindings()), 1);
    EXPECT_EQ(zdh::redraws(actions()), 1);
}

// Follows the radios through three states: no binding current, a binding whose context has a
// radio, and one whose context has none. It then shows that switching bindings stores the chosen
// radio.
TEST_F(MouseDialogTest, ContextRadiosFollowTheCurrentBinding)
{
    zdh::config_add_mouse(3, 1, 0, "menu_show", "main");
    zdh::config_add_mouse(1, 2, 0, "window_move", nullptr);  // a context no radio carries
    ASSERT_TRUE(open());
    EXPECT_TRUE(radios_disabled());
    EXPECT_EQ(chosen_context(), "Any");

    ASSERT_TRUE(choose("Left Button"));
    EXPECT_TRUE(radios_enabled());
    EXPECT_EQ(chosen_context(), "Zone");
    // Context 1 matches no entry of radio_table, so "Any" stays chosen, yet the radios are enabled
    // because a binding is current.
    ASSERT_TRUE(choose("Middle Button"));
    EXPECT_TRUE(radios_enabled());
    EXPECT_EQ(chosen_context(), "Any");

    // The chosen radio is stored when another binding becomes current; the
    // binding without a radio of its own gets "Any".
    ASSERT_TRUE(choose("Left Button"));
    ASSERT_TRUE(zdh::pick(zdh::radio(cfd, "Popup")));
    // Leaving Left Button stores Popup in it. Leaving Middle Button on the next line stores the
    // "Any" shown for it, although nobody picked that radio.
    ASSERT_TRUE(choose("Middle Button"));
    ASSERT_TRUE(choose("Left Button"));
    EXPECT_EQ(chosen_context(), "Popup");
    EXPECT_EQ(zdh::apply(cfd), 1);
    // Popup is 8 and Any is 9, so the contexts went from 3 to 8 and from 1 to 9, while the actions
    // and parameters are as they were.
    EXPECT_EQ(config_mouse(), (Lines{"8 1 0 0 menu_show main", "9 2 0 0 window_move -"}));
}

// One binding's action and parameters, either of which may be null, and what the dialog should
// show once the binding is chosen. name becomes the last part of the test's name.
struct ShownCase {
    const char* name;
    const char* action;
    const char* params;
    const char* chosen_action;  // "" for none
    const char* entry;
    bool entry_enabled;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages;
// without it, it would dump the struct's bytes.
void PrintTo(const ShownCase& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the dialog fixture with a parameter, so each case runs with a set-up of its own.
class MouseShownTest : public MouseDialogTest, public ::testing::WithParamInterface<ShownCase> {};

// Opens the dialog on a single binding, chooses it, compares the action list and the entry with
// the case, and then applies without an edit.
TEST_P(MouseShownTest, ChoosingABindingShowsItsActionAndParameters)
{
    const ShownCase& c = GetParam();
    zdh::config_add_mouse(9, 1, 0, c.action, c.params);
    ASSERT_TRUE(open());
    // Row 0 is the "Mouse Buttons" header, so the only binding is row 1.
    ASSERT_TRUE(choose(1));
    EXPECT_EQ(chosen_action(), c.chosen_action);
    EXPECT_EQ(zdh::text(params()), c.entry);
    EXPECT_EQ(!zdh::disabled(params()), c.entry_enabled);
    // Choosing it changes nothing: the binding keeps what it had.
    EXPECT_EQ(zdh::apply(cfd), 1);
    // Apply commits the current binding first, so this also proves that display text isn't stored.
    // In ExampleWhenNone the entry shows "program --option", yet the null parameters come back as
    // "-".
    EXPECT_EQ(config_mouse(), Lines{"9 1 0 0 " + std::string(c.action ? c.action : "-") + " " +
                                    (c.params ? c.params : "-")});
}

// The entry is enabled only where the matched action has no fixed parameters and may take some. An
// action that isn't listed, or a null one, leaves nothing chosen and the entry empty and disabled.
const ShownCase shown_cases[] = {
    // Of one command's entries, the one whose fixed parameters match.
    {"FixedParametersMatch", "menu_show", "clients", "Show Clients Menu", "clients", false},
    // Listed only without fixed parameters: that entry, with the binding's own.
    {"OwnParameters", "desk_linear_flip_by", "-1", "Flip Desktop Linearly...", "-1", true},
    // Parameters no fixed entry has: the entry without fixed ones.
    {"OtherParameters", "menu_show", "other", "Show Menu...", "other", true},
    {"ExampleWhenNone", "exec", nullptr, "Defined Command", "program --option", true},
    {"NoneForAFixedAction", "window_move", nullptr, "Move", "<None>", false},
    {"UnlistedAction", "no_such_action", "x", "", "", false},
    {"NoAction", nullptr, nullptr, "", "", false},
};

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique, which limits what a new case may be called.
INSTANTIATE_TEST_SUITE_P(Bindings, MouseShownTest, ::testing::ValuesIn(shown_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Five bindings each meet a different commit rule. Choosing the next binding commits the one
// before it, and the final apply commits the last.
TEST_F(MouseDialogTest, CommitStoresTheChosenActionAndParameters)
{
    zdh::config_add_mouse(9, 1, 0, "exec", "xterm");
    zdh::config_add_mouse(9, 2, 0, "no_such_action", "x");
    zdh::config_add_mouse(9, 3, 0, "window_close", nullptr);
    zdh::config_add_wheel(9, 0, 1, 0, "window_close", nullptr);
    zdh::config_add_wheel(9, 0, -1, 0, "window_close", nullptr);
    ASSERT_TRUE(open());
    ASSERT_TRUE(choose("Left Button"));
    // Text that differs from what the dialog filled in is stored as typed, so "xterm" becomes
    // "vexil --big" in the first line expected below.
    ASSERT_TRUE(zdh::type(params(), "vexil --big"));  // typed parameters
    ASSERT_TRUE(choose("Middle Button"));
    // With no action chosen in the list, the commit must keep "no_such_action" and its "x" and
    // change just the context, from 9 to 2.
    ASSERT_TRUE(zdh::pick(zdh::radio(cfd, "Border")));  // unlisted action: only the context
    ASSERT_TRUE(choose("Right Button"));
    // This entry brings its own parameters, so "favorites" is stored with menu_show although
    // nothing was typed.
    ASSERT_TRUE(choose_action("Show Favorites Menu"));  // fixed parameters
    ASSERT_TRUE(choose("Mouse Wheel Up"));
    ASSERT_TRUE(choose_action("Flip Desktop Linearly..."));  // the example text left in place
    // The "1" shown is only the example. Left alone it is stored as null parameters, which the
    // wheel line below prints as "-".
    EXPECT_EQ(zdh::text(params()), "1");
    ASSERT_TRUE(choose("Mouse Wheel Down"));
    ASSERT_TRUE(choose_action("Move"));  // "<None>" left in place
    // A placeholder like the example: it must end up as null parameters, not as the text "<None>".
    EXPECT_EQ(zdh::text(params()), "<None>");
    EXPECT_EQ(zdh::apply(cfd), 1);  // commits the current binding first
    EXPECT_EQ(config_mouse(), (Lines{"9 1 0 0 exec vexil --big", "2 2 0 0 no_such_action x",
                                     "9 3 0 0 menu_show favorites"}));
    EXPECT_EQ(config_wheel(), (Lines{"9 0 1 0 0 desk_linear_flip_by -", "9 0 -1 0 0 window_move -"}));
}

// Deletes the last row, the first row and a row just before a header, checking after each which
// binding becomes current.
TEST_F(MouseDialogTest, DeleteChoosesTheRowThatTakesThePlace)
{
    // Every binding has a different context, so the chosen radio reveals which one became current.
    // The rows are header, Left, Middle, Right, header, Wheel Up and Wheel Down, numbered 0 to 6.
    zdh::config_add_mouse(2, 1, 0, "window_move", nullptr);
    zdh::config_add_mouse(3, 2, 0, "window_resize", nullptr);
    zdh::config_add_mouse(6, 3, 0, "window_menu", nullptr);
    zdh::config_add_wheel(4, 0, 1, 0, "window_raise", nullptr);
    zdh::config_add_wheel(5, 0, -1, 0, "window_lower", nullptr);
    ASSERT_TRUE(open());

    // The last row goes: the new last row is chosen, current and shown.
    ASSERT_TRUE(choose("Mouse Wheel Down"));
    // Row 6 goes and nothing takes its place, so the choice falls back to row 5.
    ASSERT_TRUE(press("Delete Binding"));
    EXPECT_EQ(rows(), (Lines{"== Mouse Buttons ==", "Left Button", "Middle Button", "Right Button",
                             "== Mouse Wheels ==", "> Mouse Wheel Up"}));
    EXPECT_EQ(zdh::shown_row(bindings()), 5);
    EXPECT_EQ(chosen_action(), "Raise");
    EXPECT_FALSE(zdh::disabled(button("Modify Binding")));

    // The first row goes: the binding that takes its row (and its index)
    // becomes current without the deleted one's unsaved context.
    ASSERT_TRUE(choose("Left Button"));
    // Menu is 6 and stays uncommitted. If the delete wrote it to whatever now holds the first
    // index, Middle Button would lose its Zone context.
    ASSERT_TRUE(zdh::pick(zdh::radio(cfd, "Menu")));
    ASSERT_TRUE(press("Delete Binding"));
    EXPECT_EQ(rows()[1], "> Middle Button");
    EXPECT_EQ(chosen_context(), "Zone");

    // The last mouse row goes: its place is the wheel header, so the row
    // after it is chosen.
    ASSERT_TRUE(choose("Right Button"));
    // Before this press the rows are header, Middle, Right, header and Wheel Up. Removing row 2
    // moves the wheel header there, and a header can't be chosen, so row 3 is taken.
    ASSERT_TRUE(press("Delete Binding"));
    EXPECT_EQ(rows(), (Lines{"== Mouse Buttons ==", "Middle Button", "== Mouse Wheels ==", "> Mouse Wheel Up"}));
    EXPECT_EQ(chosen_context(), "Container");
    EXPECT_EQ(zdh::apply(cfd), 1);
    // Context 3 is the Zone that Middle Button started with, so neither the discarded Menu nor a
    // neighbour's context leaked into it.
    EXPECT_EQ(config_mouse(), Lines{"3 2 0 0 window_resize -"});
    EXPECT_EQ(config_wheel(), Lines{"4 0 1 0 0 window_raise -"});
}

// What the dialog shows when no binding is current and there are none.
void expect_empty_dialog(zd_config_dialog* cfd)
{
    // ilists() gives the binding list first and the action list second. No rows at all means that
    // the group header has gone too.
    EXPECT_TRUE(zdh::rows(zdh::ilists(cfd)[0]).empty());
    for (const char* b : {"Delete All", "Delete Binding", "Modify Binding"})
        EXPECT_TRUE(zdh::disabled(zdh::button(cfd, b))) << b;
    auto radios = zdh::radios(cfd);
    EXPECT_TRUE(std::all_of(radios.begin(), radios.end(), zdh::disabled));
    EXPECT_TRUE(zdh::chosen(zdh::radio(cfd, "Any")));
    // An index of -1 stands for no selection.
    EXPECT_EQ(zdh::selected(zdh::ilists(cfd)[1]), -1);
    EXPECT_TRUE(zdh::disabled(zdh::entry(cfd)));
    EXPECT_EQ(zdh::text(zdh::entry(cfd)), "");
}

// Unlike the deletions above, none is left to take the place, so the dialog must return to the
// state without a current binding.
TEST_F(MouseDialogTest, DeletingTheOnlyBindingLeavesAnEmptyDialog)
{
    zdh::config_add_mouse(9, 1, 0, "exec", "xterm");
    ASSERT_TRUE(open());
    ASSERT_TRUE(choose(1));
    ASSERT_TRUE(press("Delete Binding"));
    expect_empty_dialog(cfd);
}

// Delete All changes only the working copies. The configuration, the live bindings and the save
// follow on apply, once.
TEST_F(MouseDialogTest, ApplyAfterDeleteAllEmptiesTheConfiguration)
{
    zdh::config_add_mouse(9, 1, 0, "exec", "xterm");
    zdh::config_add_wheel(9, 0, 1, 0, "window_raise", nullptr);
    ASSERT_TRUE(open());
    // Makes a binding current first, so the test also covers that apply has nothing to commit once
    // that binding is cleared.
    ASSERT_TRUE(choose(1));
    ASSERT_TRUE(press("Delete All"));
    expect_empty_dialog(cfd);
    EXPECT_EQ(config_mouse().size(), 1u);  // untouched until apply
    EXPECT_EQ(zdh::apply(cfd), 1);
    EXPECT_TRUE(config_mouse().empty());
    EXPECT_TRUE(config_wheel().empty());
    // The live bindings are checked apart from the configuration, since apply has to remove them
    // from both.
    EXPECT_TRUE(zdh::live_mouse_bindings().empty());
    EXPECT_TRUE(zdh::live_wheel_bindings().empty());
    EXPECT_EQ(zdh::saves(), 1);
}

// Pins the exact sequence of calls during apply. The frames' button grabs are released before any
// live binding changes and taken again once all are in place.
TEST_F(MouseDialogTest, ApplyReplacesTheLiveBindingsInsideTheFrameGrabs)
{
    // The last argument sets any_mod, a field the dialog has no widget for, so it must survive by
    // being copied. This binding is also added before the left button one, so the configuration
    // starts unsorted.
    zdh::config_add_mouse(2, 3, 4, "window_menu", nullptr, 1);
    zdh::config_add_mouse(3, 1, 0, "menu_show", "main");
    zdh::config_add_wheel(4, 0, -1, 4, "desk_linear_flip_by", "-1");
    ASSERT_TRUE(open());
    ASSERT_TRUE(choose("Left Button"));
    // Drops the calls made while opening and choosing, leaving only those of apply.
    zdh::clear_calls();
    EXPECT_EQ(zdh::apply(cfd), 1);
    Lines calls = zdh::calls();
    // Deletions follow the configuration's old order, right button first, while additions follow
    // the sorted working copies, left button first. Mouse bindings are finished before wheels
    // start, and the save is queued after the grab.
    EXPECT_EQ(calls, (Lines{
                         "apply keyboard_and_mouse/mouse_bindings",
                         "border_buttons_ungrab",
                         "mouse_del 2 3 4 1 \"window_menu\" none",
                         "mouse_del 3 1 0 0 \"menu_show\" \"main\"",
                         "mouse_add 3 1 0 0 \"menu_show\" \"main\"",
                         "mouse_add 2 3 4 1 \"window_menu\" none",
                         "wheel_del 4 0 -1 4 0 \"desk_linear_flip_by\" \"-1\"",
                         "wheel_add 4 0 -1 4 0 \"desk_linear_flip_by\" \"-1\"",
                         "border_buttons_grab",
                         "save_queue",
                     }));
    // The configuration gets the sorted order, with any_mod carried over.
    EXPECT_EQ(config_mouse(), (Lines{"3 1 0 0 menu_show main", "2 3 4 1 window_menu -"}));
    EXPECT_EQ(zdh::live_mouse_bindings().size(), 2u);
    // One ungrab and one grab must balance out, leaving the frames grabbed once.
    EXPECT_EQ(zdh::borders_grabbed(), 1);
    // The dialog keeps its rows and its current binding.
    EXPECT_EQ(rows(), (Lines{"== Mouse Buttons ==", "> Left Button", "Right Button + ALT", "== Mouse Wheels ==",
                             "Mouse Wheel Down + ALT"}));
    EXPECT_FALSE(zdh::disabled(button("Modify Binding")));
    EXPECT_EQ(chosen_context(), "Zone");
}

// Leaves both kinds of unsaved work behind, a picked radio and a restored set of defaults, and
// closes while a binding is current.
TEST_F(MouseDialogTest, ClosingWithoutApplyKeepsTheConfigurationAndHoldsNothing)
{
    zdh::config_add_mouse(3, 1, 0, "menu_show", "main");
    zdh::config_add_wheel(4, 1, 1, 4, "desk_linear_flip_by", "1");
    ASSERT_TRUE(open());
    ASSERT_TRUE(choose(1));
    ASSERT_TRUE(zdh::pick(zdh::radio(cfd, "None")));
    ASSERT_TRUE(press("Restore Default Bindings"));
    // Row 2 is now the default "Left Button + ALT", so the dialog closes with a current binding
    // that the configuration never had.
    ASSERT_TRUE(choose(2));
    zdh::close(cfd);
    EXPECT_EQ(config_mouse(), Lines{"3 1 0 0 menu_show main"});
    EXPECT_EQ(config_wheel(), Lines{"4 1 1 4 0 desk_linear_flip_by 1"});
    expect_nothing_held();
    // It opens again afterwards.
    EXPECT_TRUE(open());
}

}  // namespace
