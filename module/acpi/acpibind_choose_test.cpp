// Choosing bindings and actions and editing parameters in the
// hardware-event dialog: what is shown, and what changes the copy at once.
#include "acpibind_test_support.h"

namespace {

using acpit::AcpiTest;
using acpit::Dialog;
using Lines = std::vector<std::string>;

class AcpiChooseTest : public AcpiTest {};

TEST_F(AcpiChooseTest, ChoosingABindingShowsItsActionAndKeepsItsParameters)
{
    struct Case {
        const char* action;
        const char* params;
        const char* row;  // the action row chosen for it; "" none
        const char* shown;
        bool editable;
    };
    const Case cases[] = {
        {"exec", "xterm", "Defined Command", "xterm", true},
        {"exec", nullptr, "Defined Command", "program --option", true},
        {"backlight", nullptr, "Brightness", "100", true},
        // Not editable, no fixed parameters: the binding's own ones, else
        // "<None>" as there is no example.
        {"dim_screen", "soft", "Dim Screen", "soft", false},
        {"suspend", nullptr, "Suspend", "<None>", false},
        // The first row of the command is chosen; its fixed parameters are
        // shown, but the binding keeps its own.
        {"menu_show", "favorites", "Show Main Menu", "main", false},
        {nullptr, "x", "", "", false},
        {"no_such_command", nullptr, "", "", false},
    };
    for (const Case& c : cases)
        zdh::config_add_acpi(0, 6, 0, c.action, c.params);
    Lines before = config_lines();
    Dialog d = open();
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(before[i]);
        ASSERT_TRUE(zdh::choose(d.bindings, static_cast<int>(i)));
        EXPECT_FALSE(zdh::disabled(d.del));
        int row = zdh::selected(d.actions);
        EXPECT_EQ(row < 0 ? "" : zdh::rows(d.actions)[static_cast<size_t>(row)].label, c.row);
        EXPECT_EQ(zdh::text(d.params), c.shown);
        if (*c.row) {
            EXPECT_EQ(zdh::disabled(d.params), !c.editable);
        }
    }
    // Choosing changed none of the copies.
    zdh::apply(d.cfd);
    EXPECT_EQ(config_lines(), before);
}

TEST_F(AcpiChooseTest, ChoosingAnActionChangesTheChosenBindingAtOnce)
{
    zdh::config_add_acpi(0, 5, 1, "exec", "xterm");
    zdh::config_add_acpi(0, 6, 0, "suspend", nullptr);
    Dialog d = open();
    ASSERT_TRUE(zdh::choose(d.bindings, 0));
    ASSERT_TRUE(zdh::choose(d.actions, action_row(d, "Hibernate")));
    EXPECT_TRUE(zdh::disabled(d.params));
    // The binding keeps its parameters and shows them.
    EXPECT_EQ(zdh::text(d.params), "xterm");
    ASSERT_TRUE(zdh::choose(d.bindings, 1));
    ASSERT_TRUE(zdh::choose(d.actions, action_row(d, "Defined Command")));
    EXPECT_FALSE(zdh::disabled(d.params));
    EXPECT_EQ(zdh::text(d.params), "program --option");
    // Only the user's typing gives the binding parameters.
    ASSERT_TRUE(zdh::type(d.params, "lock"));
    ASSERT_TRUE(zdh::type(d.params, "lock-screen"));
    // Coming back to the first binding shows what it now runs.
    ASSERT_TRUE(zdh::choose(d.bindings, 0));
    EXPECT_EQ(zdh::selected(d.actions), action_row(d, "Hibernate"));
    zdh::apply(d.cfd);
    EXPECT_EQ(config_lines(), (Lines{"0 5 1 \"hibernate\" \"xterm\"", "0 6 0 \"exec\" \"lock-screen\""}));
}

TEST_F(AcpiChooseTest, WithoutAChosenBindingNothingChanges)
{
    zdh::config_add_acpi(0, 6, 0, "suspend", nullptr);
    Dialog d = open();
    ASSERT_TRUE(zdh::choose(d.actions, action_row(d, "Defined Command")));
    EXPECT_TRUE(zdh::disabled(d.params));
    EXPECT_TRUE(zdh::disabled(d.del));
    EXPECT_FALSE(zdh::type(d.params, "ignored"));
    zdh::apply(d.cfd);
    EXPECT_EQ(config_lines(), Lines{"0 6 0 \"suspend\" none"});
}

// After the list is rebuilt no row is chosen, and the row numbers may
// name other bindings: an action chosen or a text typed then must change
// nothing.
void expect_nothing_chosen_after(const Dialog& d, void (*rebuild)(const Dialog&))
{
    ASSERT_TRUE(zdh::choose(d.bindings, 0));
    ASSERT_FALSE(zdh::disabled(d.params));
    rebuild(d);
    EXPECT_EQ(zdh::selected(d.bindings), -1);
    EXPECT_EQ(zdh::selected(d.actions), -1);
    EXPECT_TRUE(zdh::disabled(d.del));
    EXPECT_TRUE(zdh::disabled(d.params));
    EXPECT_EQ(zdh::text(d.params), "");
    zdh::apply(d.cfd);
    Lines before = AcpiTest::config_lines();
    EXPECT_TRUE(zdh::choose(d.actions, AcpiTest::action_row(d, "Log Out")));
    EXPECT_FALSE(zdh::type(d.params, "typed"));
    EXPECT_FALSE(zdh::press(d.del));
    zdh::apply(d.cfd);
    EXPECT_EQ(AcpiTest::config_lines(), before);
}

TEST_F(AcpiChooseTest, NoBindingIsChosenAfterADelete)
{
    zdh::config_add_acpi(0, 12, 0, "exec", "xterm");
    zdh::config_add_acpi(0, 6, 0, "suspend", nullptr);
    expect_nothing_chosen_after(open(), [](const Dialog& d) { zdh::press(d.del); });
}

TEST_F(AcpiChooseTest, NoBindingIsChosenAfterACapture)
{
    zdh::config_add_acpi(0, 12, 0, "exec", "xterm");
    expect_nothing_chosen_after(open(), [](const Dialog& d) {
        zdh::press(d.add);
        zdh::acpi(8, 0);
    });
}

}  // namespace
