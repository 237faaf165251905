// "Restore Default Bindings": the fourteen built-in bindings, what the
// dialog shows after restoring, and what apply then writes.
#include "mousebind_test_support.h"

namespace {

using zdt::config_mouse;
using zdt::config_wheel;
using zdt::MouseDialogTest;
using Lines = std::vector<std::string>;

// Sorted by button and then modifiers, so the plain Left Button comes before the one with ALT.
// Wheel labels come in pairs because the Container and Border bindings differ only in context,
// which a label leaves out.
const Lines default_rows = {
    "== Mouse Buttons ==",
    "Left Button",
    "Left Button + ALT",
    "Middle Button",
    "Middle Button + ALT",
    "Right Button",
    "Right Button + ALT",
    "== Mouse Wheels ==",
    "Mouse Wheel Up + ALT",
    "Mouse Wheel Up + ALT",
    "Mouse Wheel Down + ALT",
    "Mouse Wheel Down + ALT",
    "Extra Wheel (1) Up + ALT",
    "Extra Wheel (1) Up + ALT",
    "Extra Wheel (1) Down + ALT",
    "Extra Wheel (1) Down + ALT",
};

TEST_F(MouseDialogTest, RestoringTwiceGivesTheFourteenDefaults)
{
    zdh::config_add_mouse(9, 9, 0, "exec", "xterm");
    ASSERT_TRUE(open());
    // Row 0 is the header, so row 1 is the button 9 binding, which is current when the defaults
    // replace it.
    ASSERT_TRUE(choose(1));
    // The second press must replace the first set; if it appended, the list would hold 28
    // bindings.
    for (int i = 0; i < 2; i++)
        ASSERT_TRUE(press("Restore Default Bindings"));
    EXPECT_EQ(rows(), default_rows);
    // No binding is current after a restore, so whatever acts on one is disabled, while Delete All
    // needs only a list that isn't empty.
    EXPECT_TRUE(zdh::disabled(button("Modify Binding")));
    EXPECT_TRUE(zdh::disabled(button("Delete Binding")));
    EXPECT_FALSE(zdh::disabled(button("Delete All")));
    EXPECT_TRUE(radios_disabled());
    EXPECT_EQ(chosen_context(), "Any");
    EXPECT_EQ(chosen_action(), "");
    EXPECT_TRUE(zdh::disabled(params()));
    EXPECT_EQ(zdh::text(params()), "");
    // Nothing reaches the configuration before apply.
    EXPECT_EQ(config_mouse(), Lines{"9 9 0 0 exec xterm"});
}

TEST_F(MouseDialogTest, ApplyAfterRestoringWritesTheSortedDefaults)
{
    zdh::config_add_mouse(2, 1, 4, "window_move", nullptr);
    zdh::config_add_wheel(9, 3, 1, 0, "window_raise", nullptr);
    ASSERT_TRUE(open());
    // Edits of every binding, the current one's included, are dropped.
    ASSERT_TRUE(choose("Left Button + ALT"));
    // Manager has value 5, so a surviving edit would show up below as a line starting with "5 1
    // 4".
    ASSERT_TRUE(zdh::pick(zdh::radio(cfd, "Manager")));
    ASSERT_TRUE(press("Restore Default Bindings"));
    EXPECT_EQ(zdh::apply(cfd), 1);
    // Each line reads context, button, modifiers, any_mod, action and parameters, with "-" for a
    // null string. Zone is 3, Border 2 and ALT 4.
    EXPECT_EQ(config_mouse(), (Lines{
                                  "3 1 0 0 menu_show main",
                                  "2 1 4 0 window_move -",
                                  "3 2 0 0 menu_show clients",
                                  "2 2 4 0 window_resize -",
                                  "3 3 0 0 menu_show favorites",
                                  "2 3 4 0 window_menu -",
                              }));
    // Within a wheel, step 1 (Up) sorts before -1 (Down). Context 4 stays before 2 because the two
    // compare equal and keep their table order.
    EXPECT_EQ(config_wheel(), (Lines{
                                  "4 0 1 4 0 desk_linear_flip_by 1",
                                  "2 0 1 4 0 desk_linear_flip_by 1",
                                  "4 0 -1 4 0 desk_linear_flip_by -1",
                                  "2 0 -1 4 0 desk_linear_flip_by -1",
                                  "4 1 1 4 0 desk_linear_flip_by 1",
                                  "2 1 1 4 0 desk_linear_flip_by 1",
                                  "4 1 -1 4 0 desk_linear_flip_by -1",
                                  "2 1 -1 4 0 desk_linear_flip_by -1",
                              }));
    EXPECT_EQ(zdh::live_mouse_bindings().size(), 6u);
    EXPECT_EQ(zdh::live_wheel_bindings().size(), 8u);
}

}  // namespace
