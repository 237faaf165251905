// The module entry: what it registers, the delayed mark, save, and the
// order in which shutdown closes dialogs and removes its entries.
#include <algorithm>

#include "module_test_support.h"

namespace {

// No test here calls the module's init, so the registrations they read must already be made when a
// test body starts.
class EntryTest : public zdt::ModuleTest {};

TEST_F(EntryTest, ReportsItsInterfaceAndIsDelayed)
{
    // Asserted, not expected, because the next checks read through the pointer.
    ASSERT_NE(zdh::module_api(), nullptr);
    EXPECT_EQ(zdh::module_api()->version, 9);
    EXPECT_STREQ(zdh::module_api()->name, "Settings - Input Controls");
    EXPECT_TRUE(zdh::module_delayed());
}

TEST_F(EntryTest, RegistersTheInputCategoryAndThreeItems)
{
    // One row per registry entry, in the order zd_modapi_init adds them: the loop below compares
    // by index, so reordering the registrations fails the test.
    struct Expected {
        bool category;
        const char* path;
        int weight;
        const char* label;
        const char* icon;
    };
    const Expected expected[] = {
        {true, "keyboard_and_mouse", 40, "Input", "preferences-behavior"},
        {false, "keyboard_and_mouse/key_bindings", 10, "Keys", "preferences-desktop-keyboard-shortcuts"},
        {false, "keyboard_and_mouse/mouse_bindings", 20, "Mouse Buttons", "preferences-desktop-mouse"},
        {false, "keyboard_and_mouse/acpi_bindings", 30, "Hardware Switches",
         "preferences-system-power-management"},
    };
    const auto& reg = zdh::registry();
    // A differing count has to stop the test here, since the loop runs to the registry's size and
    // would index past the table.
    ASSERT_EQ(reg.size(), std::size(expected));
    for (size_t i = 0; i < reg.size(); i++) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(reg[i].category, expected[i].category);
        EXPECT_EQ(reg[i].path, expected[i].path);
        EXPECT_EQ(reg[i].weight, expected[i].weight);
        EXPECT_EQ(reg[i].label, expected[i].label);
        EXPECT_EQ(reg[i].icon, expected[i].icon);
        EXPECT_FALSE(reg[i].has_icon_file);
        // Items carry the function that opens their dialog; the category is registered without
        // one.
        EXPECT_EQ(reg[i].opener != nullptr, !expected[i].category);
    }
    // The delayed mark comes after the registration.
    const auto& calls = zdh::calls();
    // The hardware item is the last one init adds, so finding it ahead of the mark covers the
    // entries before it too. If it were missing, its search would give end() and the comparison
    // would fail.
    auto mark = std::find(calls.begin(), calls.end(), "module_delayed_set 1");
    auto last_item = std::find(calls.begin(), calls.end(),
                               "registry_item_add keyboard_and_mouse/acpi_bindings");
    EXPECT_LT(last_item - calls.begin(), mark - calls.begin());
}

TEST_F(EntryTest, SaveChangesNothing)
{
    // Gives the configuration a binding, so that the comparison has content a save could disturb.
    zdh::config_add_key(9, 2, "x", "window_close", nullptr);
    std::string before = zdh::print_config() + zdh::print_registry();
    zdh::clear_calls();
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(zdh::module_save(), 1);
    EXPECT_EQ(zdh::print_config() + zdh::print_registry(), before);
    // The whole record is compared: three saves may leave their own three entries and no other
    // call to the shell.
    EXPECT_EQ(zdh::calls(), std::vector<std::string>(3, "module_save"));
}

TEST_F(EntryTest, ShutdownWithoutDialogsOnlyRemovesTheEntries)
{
    // Drops what was recorded before the shutdown, because the list below must match exactly. With
    // no dialog open, close_all() stops at its first lookup and no config_dialog_del appears.
    zdh::clear_calls();
    EXPECT_EQ(zdh::module_shutdown(), 1);
    EXPECT_EQ(zdh::calls(), (std::vector<std::string>{
                                "module_shutdown",
                                "registry_item_del keyboard_and_mouse/acpi_bindings",
                                "registry_item_del keyboard_and_mouse/mouse_bindings",
                                "registry_item_del keyboard_and_mouse/key_bindings",
                                "registry_category_del keyboard_and_mouse",
                            }));
    EXPECT_TRUE(zdh::registry().empty());
}

// Stands in for any dialog of a class: the shutdown closes dialogs by
// identity, whichever module part made them.
int freed = 0;
// Shutdown has to free each dialog's data as well as drop the dialog, and this counts those calls.
void count_free(zd_config_dialog*, void*)
{
    freed++;
}

TEST_F(EntryTest, ShutdownClosesOpenDialogsInOrderBeforeRemovingEntries)
{
    zd_config_view view{};
    view.free_data = count_free;
    zd_container* c = zd_container_current_get(zd_manager_current_get());
    // The counter outlives a single test run, so it starts from zero here.
    freed = 0;
    // Opened in another order than the one shutdown closes them in.
    ASSERT_NE(zd_config_dialog_new(c, "k", "ZD", "keyboard_and_mouse/key_bindings", "", 0, &view, nullptr), nullptr);
    // This class differs from the item's registry path, keyboard_and_mouse/acpi_bindings. Shutdown
    // looks the dialog up by class but deletes the registry entry by path, so both strings appear
    // in the expected calls.
    ASSERT_NE(zd_config_dialog_new(c, "a", "ZD", "advanced/acpi_bindings", "", 0, &view, nullptr), nullptr);
    ASSERT_NE(zd_config_dialog_new(c, "m", "ZD", "keyboard_and_mouse/mouse_bindings", "", 0, &view, nullptr), nullptr);
    // A dialog of another name is not the module's.
    ASSERT_NE(zd_config_dialog_new(c, "o", "other", "keyboard_and_mouse/key_bindings", "", 0, &view, nullptr), nullptr);
    zdh::clear_calls();
    EXPECT_EQ(zdh::module_shutdown(), 1);
    // Opened as keys, hardware, mouse; closed as hardware, mouse, keys. All three deletions must
    // come before the first registry_item_del.
    EXPECT_EQ(zdh::calls(), (std::vector<std::string>{
                                "module_shutdown",
                                "config_dialog_del ZD advanced/acpi_bindings",
                                "config_dialog_del ZD keyboard_and_mouse/mouse_bindings",
                                "config_dialog_del ZD keyboard_and_mouse/key_bindings",
                                "registry_item_del keyboard_and_mouse/acpi_bindings",
                                "registry_item_del keyboard_and_mouse/mouse_bindings",
                                "registry_item_del keyboard_and_mouse/key_bindings",
                                "registry_category_del keyboard_and_mouse",
                            }));
    // Four dialogs share this free function, but the one named "other" must survive, which leaves
    // three.
    EXPECT_EQ(freed, 3);
    // Guards the front() below, which needs a dialog in the list.
    ASSERT_EQ(zdh::config_dialogs().size(), 1u);
    // Shutdown leaves this dialog open, so the test closes it, after the count has been checked.
    zdh::close(zdh::config_dialogs().front());
}

}  // namespace
