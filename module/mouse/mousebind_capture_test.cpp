// Capturing a button press or wheel turn: the prompt, window, grab and
// handlers it holds, Escape, adding and changing bindings of either kind,
// the row chosen afterwards, and ending a capture when the dialog goes.
#include "mousebind_test_support.h"

namespace {

using zdt::config_mouse;
using zdt::config_wheel;
using zdt::MouseDialogTest;
using Lines = std::vector<std::string>;

// Any one of the four resources counts as a running capture, so a false result proves that all of
// them were released. The open bindings dialog itself does not add to dialog_count.
bool capturing()
{
    return zdh::handler_count() > 0 || zdh::grab_pointer() || zdh::dialog_count() > 0 ||
           !zdh::input_windows().empty();
}

TEST_F(MouseDialogTest, CaptureTakesTheWholeScreenUntilEscape)
{
    // The size is set before the capture starts, and is deliberately plain to recognise in the
    // geometry of the input window checked below.
    zdh::set_manager_size(800, 600);
    ASSERT_TRUE(open());
    ASSERT_TRUE(press("Add Binding"));

    auto prompts = zdh::prompts();
    ASSERT_EQ(prompts.size(), 1u);
    const zdh::PromptInfo& p = prompts[0];
    EXPECT_EQ(p.name, "ZD");
    EXPECT_EQ(p.class_name, "_mousebind_getmouse_dialog");
    EXPECT_EQ(p.title, "Mouse Binding Sequence");
    EXPECT_EQ(p.icon, "preferences-desktop-mouse");
    EXPECT_EQ(p.icon_size, 48);
    EXPECT_EQ(p.text, "Please hold any modifier you want<br>and press any button on your mouse,<br> or roll a "
                      "wheel, to assign mouse binding.<br>Press <hilight>Escape</highlight> to abort.");
    EXPECT_TRUE(p.shown && p.centered && p.borderless);

    auto windows = zdh::input_windows();
    ASSERT_EQ(windows.size(), 1u);
    zdh::WindowInfo w = zdh::window_info(windows[0]);
    EXPECT_EQ(w.parent, zdh::root_window());
    EXPECT_EQ((std::vector<int>{w.x, w.y, w.w, w.h}), (std::vector<int>{0, 0, 800, 600}));
    EXPECT_TRUE(w.mapped);
    EXPECT_EQ(zdh::grab_pointer(), windows[0]);
    EXPECT_EQ(zdh::grab_keyboard(), windows[0]);
    EXPECT_EQ(zdh::window_info(p.xwin).transient_for, zdh::config_dialog_xwin(cfd));
    EXPECT_EQ(zdh::handler_count(ZD_EVENT_KEY_DOWN), 1);
    EXPECT_EQ(zdh::handler_count(ZD_EVENT_MOUSE_BUTTON_DOWN), 1);
    EXPECT_EQ(zdh::handler_count(ZD_EVENT_MOUSE_WHEEL), 1);
    // No handler listens for releases, so letting go of the button that pressed Add Binding cannot
    // be taken for the captured one.
    EXPECT_EQ(zdh::handler_count(ZD_EVENT_MOUSE_BUTTON_UP), 0);

    // None of these ends it: Escape with a modifier, another key, input
    // delivered to another window, a button release.
    zdh::key("Escape", ZD_BINDING_MODIFIER_SHIFT);
    zdh::key("a");
    // This Escape has no modifier, but the handler also requires the event to come from the
    // capture's own window. The press and the turn sent to the root window are turned away by the
    // same comparison.
    zdh::key("Escape", 0, nullptr, zdh::root_window());
    zdh::button_press(1, 0, zdh::root_window());
    zdh::wheel(0, 1, 0, zdh::root_window());
    zdh::button_release(1);
    EXPECT_TRUE(capturing());
    EXPECT_TRUE(rows().empty());

    // The record is emptied here so that the comparison below sees only the calls made while the
    // capture ends.
    zdh::clear_calls();
    zdh::key("Escape");
    EXPECT_FALSE(capturing());
    EXPECT_TRUE(rows().empty());
    // Handlers first, then the grab, the window and the prompt.
    EXPECT_EQ(zdh::calls(), (Lines{"event key Escape 0", "handler_del 1", "handler_del 3", "handler_del 5",
                                   "grab_release", "input_window_free",
                                   "dialog_del _mousebind_getmouse_dialog"}));
}

TEST_F(MouseDialogTest, AddingAButtonMakesANewBindingWithoutAnAction)
{
    zdh::config_add_mouse(2, 1, 4, "window_move", nullptr);
    ASSERT_TRUE(open());
    // Row 0 is the header, so the binding is row 1. Choosing it first gives the dialog a current
    // binding with an action, which adding must neither change nor copy.
    ASSERT_TRUE(choose(1));
    ASSERT_TRUE(press("Add Binding"));
    // Bits above WIN in the event's mask do not reach the binding.
    zdh::button_press(3, ZD_BINDING_MODIFIER_ALT | 0x40 | 0x2000);
    EXPECT_FALSE(capturing());
    EXPECT_EQ(rows(), (Lines{"== Mouse Buttons ==", "Left Button + ALT", "> Right Button + ALT"}));
    // After an addition show_captured unselects the action row and clears the parameters, or those
    // of the former binding would appear to belong to the new one.
    EXPECT_EQ(chosen_action(), "");
    EXPECT_EQ(zdh::text(params()), "");
    EXPECT_TRUE(zdh::disabled(params()));
    EXPECT_TRUE(radios_enabled());
    // A new binding starts with the context Any, whatever context the former binding had.
    EXPECT_EQ(chosen_context(), "Any");
    EXPECT_FALSE(zdh::disabled(button("Modify Binding")));
    EXPECT_EQ(zdh::apply(cfd), 1);
    // Of the event's mask only ALT remains, giving modifiers 4, and the absent action and
    // parameters print as dashes.
    EXPECT_EQ(config_mouse(), (Lines{"2 1 4 0 window_move -", "9 3 4 0 - -"}));
}

TEST_F(MouseDialogTest, AddingKeepsWhatTheFormerBindingWasGiven)
{
    zdh::config_add_mouse(9, 5, 0, "window_move", nullptr);
    ASSERT_TRUE(open());
    ASSERT_TRUE(choose(1));
    ASSERT_TRUE(zdh::pick(zdh::radio(cfd, "Border")));
    ASSERT_TRUE(choose_action("Show Menu..."));
    ASSERT_TRUE(zdh::type(params(), "clients"));
    // The new binding sorts before the former one and takes its index.
    ASSERT_TRUE(press("Add Binding"));
    zdh::button_press(1);
    EXPECT_EQ(rows(), (Lines{"== Mouse Buttons ==", "> Left Button", ""}));
    // Applying shows where the edits went. Button 5 had index 0 when it was edited, and button 1
    // has that index now, so a dialog that went by the old index alone would give the context,
    // action and parameters to the wrong binding.
    EXPECT_EQ(zdh::apply(cfd), 1);
    EXPECT_EQ(config_mouse(), (Lines{"9 1 0 0 - -", "2 5 0 0 menu_show clients"}));
}

// A capture does not look for an existing binding with the same trigger. Each press appends a
// record, and the row chosen afterwards has to be that of the newer one, although both labels are
// equal.
TEST_F(MouseDialogTest, AddingTheSameButtonTwiceGivesTwoRows)
{
    ASSERT_TRUE(open());
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(press("Add Binding"));
        zdh::button_press(2, ZD_BINDING_MODIFIER_CTRL);
    }
    EXPECT_EQ(rows(), (Lines{"== Mouse Buttons ==", "Middle Button + CTRL", "> Middle Button + CTRL"}));
}

struct WheelRowCase {
    const char* name;
    int mice;  // mouse bindings there already (buttons 1, 2, ...)
    std::vector<int> wheel_steps;  // wheel bindings there already, on wheel 0
    int z;  // the turn captured
    // The row expected to be chosen, counted from 0 with the headers included.
    int row;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case by its name, so it
// has to stay in the namespace of WheelRowCase.
void PrintTo(const WheelRowCase& c, std::ostream* os)
{
    *os << c.name;
}

class MouseWheelRowTest : public MouseDialogTest, public ::testing::WithParamInterface<WheelRowCase> {};

TEST_P(MouseWheelRowTest, AddingAWheelTurnChoosesItsRow)
{
    const WheelRowCase& c = GetParam();
    for (int i = 0; i < c.mice; i++)
        zdh::config_add_mouse(9, i + 1, 0, "window_move", nullptr);
    for (int z : c.wheel_steps)
        zdh::config_add_wheel(9, 0, z, 0, "window_raise", nullptr);
    ASSERT_TRUE(open());
    ASSERT_TRUE(press("Add Binding"));
    // WIN makes the new turn sort behind the existing wheel bindings, which have no modifiers, so
    // its row is the last one.
    zdh::wheel(0, c.z, ZD_BINDING_MODIFIER_WIN);
    EXPECT_EQ(zd_widget_ilist_selected_get(bindings()), c.row);
    std::string label = c.z < 0 ? "Mouse Wheel Down + WIN" : "Mouse Wheel Up + WIN";
    EXPECT_EQ(zdh::rows(bindings())[static_cast<size_t>(c.row)].label, label);
    EXPECT_EQ(chosen_action(), "");
    EXPECT_TRUE(zdh::disabled(params()));
}

// The row is the sum of what stands above it. In the last case that is a header, three mouse rows,
// a second header and two wheel rows, so the new turn is row 7; without mouse bindings their
// header is missing too, which gives row 1 in the first case.
const WheelRowCase wheel_row_cases[] = {
    {"NoBindings", 0, {}, 1, 1},
    {"AfterOtherWheels", 0, {1, -1}, -1, 3},
    {"PastTheMouseRows", 2, {}, 1, 4},
    {"PastMouseRowsAndWheels", 3, {1, -1}, -2, 7},
};

// The names become part of the test names, which GoogleTest limits to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, MouseWheelRowTest, ::testing::ValuesIn(wheel_row_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseDialogTest, ChangingTheTriggerKeepsWhatTheBindingRuns)
{
    // The last argument sets any_mod, which tells a binding changed in place from one that was
    // made anew.
    zdh::config_add_mouse(2, 1, 0, "menu_show", "clients", 1);
    ASSERT_TRUE(open());

    // Another button: the same binding, any_mod included.
    ASSERT_TRUE(choose(1));
    ASSERT_TRUE(press("Modify Binding"));
    // The current binding is already a mouse binding, so the handler writes just its button and
    // modifiers and the rest of the record stays.
    zdh::button_press(8, ZD_BINDING_MODIFIER_SHIFT);
    EXPECT_EQ(rows(), (Lines{"== Mouse Buttons ==", "> Extra Button (8) + SHIFT"}));
    EXPECT_EQ(chosen_context(), "Border");
    EXPECT_EQ(chosen_action(), "Show Clients Menu");
    // Applying leaves the dialog open with the same binding current, so the next Modify Binding
    // needs no new choice.
    EXPECT_EQ(zdh::apply(cfd), 1);
    EXPECT_EQ(config_mouse(), Lines{"2 8 1 1 menu_show clients"});

    // A wheel turn: it becomes a wheel binding, any_mod cleared.
    ASSERT_TRUE(press("Modify Binding"));
    // The kind changes, so a new wheel record takes over context, action and parameters and the
    // mouse record is erased. any_mod is not carried over and prints as 0 below.
    zdh::wheel(1, -1, ZD_BINDING_MODIFIER_CTRL);
    EXPECT_EQ(rows(), (Lines{"== Mouse Wheels ==", "> Extra Wheel (1) Down + CTRL"}));
    EXPECT_EQ(chosen_context(), "Border");
    EXPECT_EQ(chosen_action(), "Show Clients Menu");
    EXPECT_EQ(zdh::apply(cfd), 1);
    EXPECT_TRUE(config_mouse().empty());
    EXPECT_EQ(config_wheel(), Lines{"2 1 -1 2 0 menu_show clients"});

    // Another turn changes the wheel binding in place.
    ASSERT_TRUE(press("Modify Binding"));
    // The modifiers of the event replace the old ones, so CTRL disappears from the label. A step
    // of 2 reads Up just as a step of 1 does.
    zdh::wheel(0, 2, 0);
    EXPECT_EQ(rows(), (Lines{"== Mouse Wheels ==", "> Mouse Wheel Up"}));

    // And a button press makes it a mouse binding again.
    ASSERT_TRUE(press("Modify Binding"));
    zdh::button_press(2, ZD_BINDING_MODIFIER_ALT);
    EXPECT_EQ(rows(), (Lines{"== Mouse Buttons ==", "> Middle Button + ALT"}));
    EXPECT_EQ(zdh::apply(cfd), 1);
    EXPECT_EQ(config_mouse(), Lines{"2 2 4 0 menu_show clients"});
    EXPECT_TRUE(config_wheel().empty());
}

TEST_F(MouseDialogTest, ChangingAMouseBindingAmongWheelsChoosesItsNewRow)
{
    zdh::config_add_mouse(9, 1, 0, "window_move", nullptr);
    zdh::config_add_mouse(9, 2, 0, "window_resize", nullptr);
    zdh::config_add_wheel(3, 0, 1, 0, "window_raise", nullptr);
    ASSERT_TRUE(open());
    ASSERT_TRUE(choose("Left Button"));
    ASSERT_TRUE(press("Modify Binding"));
    // The binding moves from index 0 of the mouse list to the wheel list, where it sorts second.
    // Its old row says nothing about the new one, so the row has to be looked up again after the
    // rebuild.
    zdh::wheel(0, -1);
    // One mouse row left: header, Middle, header, Up, Down.
    EXPECT_EQ(rows(), (Lines{"== Mouse Buttons ==", "Middle Button", "== Mouse Wheels ==", "Mouse Wheel Up",
                             "> Mouse Wheel Down"}));
    // The action went along with the binding, so the action side still shows what Left Button ran.
    EXPECT_EQ(chosen_action(), "Move");
}

TEST_F(MouseDialogTest, APromptThatCannotBeMadeStartsNoCapture)
{
    ASSERT_TRUE(open());
    // Just one prompt fails. The second press has to work, which shows that the failed start left
    // nothing behind that would block another capture.
    zdh::fail_dialogs(1);
    ASSERT_TRUE(press("Add Binding"));
    EXPECT_FALSE(capturing());
    ASSERT_TRUE(press("Add Binding"));
    EXPECT_TRUE(capturing());
    zdh::button_press(1);
    EXPECT_FALSE(capturing());
    EXPECT_EQ(rows(), (Lines{"== Mouse Buttons ==", "> Left Button"}));
}

TEST_F(MouseDialogTest, ClosingTheDialogEndsARunningCapture)
{
    zdh::config_add_mouse(9, 1, 0, "window_move", nullptr);
    ASSERT_TRUE(open());
    ASSERT_TRUE(choose(1));
    ASSERT_TRUE(press("Modify Binding"));
    ASSERT_TRUE(capturing());
    // The capture's handlers are given a pointer to the dialog's data, so they have to be removed
    // before that data is freed. Otherwise the press and the key sent below would reach freed
    // memory.
    zdh::close(cfd);
    cfd = nullptr;
    EXPECT_FALSE(capturing());
    expect_nothing_held();
    // Input reaches nothing of the freed dialog.
    zdh::button_press(2);
    zdh::key("Escape");
    EXPECT_TRUE(zdh::errors().empty());
}

}  // namespace
