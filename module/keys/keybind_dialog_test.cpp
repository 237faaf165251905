// The key bindings dialog: its opener, choosing bindings and actions,
// committing, deleting, restoring the defaults, apply and close.
#include <algorithm>
#include <string>
#include <vector>

#include "keybind_test_support.h"

namespace {

class KeyDialogTest : public zdt::KeysTest {};

TEST_F(KeyDialogTest, OpensOnceWithItsIdentityAndButtons)
{
    open();
    EXPECT_EQ(zdh::config_dialog_title(cfd), "Key Bindings Settings");
    EXPECT_EQ(zdh::config_dialog_flags(cfd) & 1, 1);
    EXPECT_TRUE(zdh::config_dialog_resizable(cfd));
    // A second open gives null, with or without a parameter string. The opener starts a capture
    // just when it has a new dialog, so the string given here must have no effect.
    EXPECT_EQ(zdh::open_item("keyboard_and_mouse/key_bindings"), nullptr);
    EXPECT_EQ(zdh::open_item("keyboard_and_mouse/key_bindings", "Vexil"), nullptr);
    EXPECT_EQ(zdh::handler_count(), 0) << "a refused opener started a capture";
    EXPECT_EQ(zdh::config_dialogs().size(), 1u);
}

// Walks through bindings whose action and parameters must be matched to a row of the action list.
// Moving on commits the binding being left, so the comparison at the end also proves that such a
// commit writes back what was there, even for an unknown action or none.
TEST_F(KeyDialogTest, ChoosingABindingChoosesTheActionItRuns)
{
    struct Case {
        unsigned modifiers;
        const char* key;
        const char* action;
        const char* params;
        const char* label;  // the binding's row
        const char* row;    // chosen action row, "" for none
        // What the entry shows is not always what is stored: "exec" without parameters shows the
        // example text "program --option", and the comparison after apply still expects no
        // parameters.
        const char* shown;  // the parameters entry
        bool editable;
    } cases[] = {
        // One command under several fixed parameters: the equal ones win.
        {1, "F10", "window_maximized_toggle", "default vertical", "SHIFT + F10", "Maximize Vertically",
         "default vertical", false},
        {2, "F10", "window_maximized_toggle", "default horizontal", "CTRL + F10", "Maximize Horizontally",
         "default horizontal", false},
        // Listed first with fixed parameters, then without: no parameters
        // choose the row without.
        {6, "f", "window_maximized_toggle", nullptr, "CTRL + ALT + F", "Maximize", "<None>", false},
        // Parameters that no fixed ones equal: the group's row without.
        {4, "Menu", "menu_show", "custom", "ALT + Menu", "Show Menu...", "custom", true},
        {6, "m", "menu_show", "main", "CTRL + ALT + M", "Show Main Menu", "main", false},
        {6, "Insert", "exec", "Vexil", "CTRL + ALT + Insert", "Defined Command", "Vexil", true},
        {6, "e", "exec", nullptr, "CTRL + ALT + E", "Defined Command", "program --option", true},
        {6, "Left", "desk_linear_flip_by", "-1", "CTRL + ALT + Left", "Flip Desktop Linearly...", "-1", true},
        {6, "q", "no_such_command", "1", "CTRL + ALT + Q", "", "", false},
        {6, "n", nullptr, nullptr, "CTRL + ALT + N", "", "", false},
    };
    for (const Case& c : cases)
        zdh::config_add_key(9, c.modifiers, c.key, c.action, c.params);
    // Taken before the dialog opens, in the order of the table. The dialog writes its copies back
    // sorted, so both lists are sorted before they are compared.
    auto before = config_keys();
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        choose_binding(c.label);
        EXPECT_EQ(chosen_action(), c.row);
        EXPECT_EQ(params(), c.shown);
        // With no action row chosen, the editable column is not looked at.
        if (*c.row) {
            EXPECT_EQ(params_enabled(), c.editable);
        }
        EXPECT_TRUE(enabled("Modify Binding"));
        EXPECT_TRUE(enabled("Delete Binding"));
    }
    // Looking at bindings changes none of them.
    apply();
    auto after = config_keys();
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

// Placeholders shown in the entry, the example text and "<None>", must not be stored as
// parameters, while fixed parameters and typed text must be.
TEST_F(KeyDialogTest, CommitStoresTheChosenActionAndOnlyRealParameters)
{
    struct Case {
        const char* action_row;
        const char* typed;  // none: left as shown
        const char* stored;
    } cases[] = {
        {"Defined Command", nullptr, "9 \"F5\" 0 0 \"exec\" none"},               // example text left
        {"Defined Command", "<None>", "9 \"F5\" 0 0 \"exec\" none"},
        {"Defined Command", "Vexil --tab", "9 \"F5\" 0 0 \"exec\" \"Vexil --tab\""},
        {"Defined Command", "", "9 \"F5\" 0 0 \"exec\" none"},                   // empty: dropped by apply
        {"Show Favorites Menu", nullptr, "9 \"F5\" 0 0 \"menu_show\" \"favorites\""},
        {"Close", nullptr, "9 \"F5\" 0 0 \"window_close\" none"},                 // "<None>" shown
        {"Switch To Desktop...", "3", "9 \"F5\" 0 0 \"desk_linear_flip_to\" \"3\""},
    };
    zdh::config_add_key(9, 0, "F5", "window_raise", "stale");
    // The configuration is not reset between rounds, so each starts from what the one before
    // stored. Round one has to get rid of "stale", and "Close" has to drop the "favorites" left by
    // the round before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action_row) + " " + (c.typed ? c.typed : "(as shown)"));
        open();
        choose_binding("F5");
        // Comes before the typing, because choosing an action fills the entry with that action's
        // own parameters or placeholder.
        choose_action(c.action_row);
        if (c.typed) {
            EXPECT_TRUE(zdh::type(entry, c.typed));
        }
        EXPECT_EQ(apply(), 1);
        EXPECT_EQ(config_keys(), std::vector<std::string>{c.stored});
        close();
        expect_nothing_held();
    }
}

TEST_F(KeyDialogTest, ChoosingAnotherBindingCommitsTheCurrentOne)
{
    zdh::config_add_key(9, 0, "F1", "window_raise", nullptr);
    // This action has no row in the list, so there is nothing to choose for it; its name and
    // "kept" have to survive being current.
    zdh::config_add_key(9, 0, "F2", "no_such_command", "kept");
    open();
    choose_binding("F1");
    choose_action("Switch To Desktop...");
    zdh::type(entry, "4");
    choose_binding("F2");  // commits F1
    // An action the host does not list: nothing is chosen, nothing lost.
    EXPECT_EQ(chosen_action(), "");
    choose_binding("F1");  // commits nothing for F2
    EXPECT_EQ(chosen_action(), "Switch To Desktop...");
    EXPECT_EQ(params(), "4");
    close();
    // Closing without apply drops every change.
    EXPECT_EQ(config_keys(), (std::vector<std::string>{"9 \"F1\" 0 0 \"window_raise\" none",
                                                       "9 \"F2\" 0 0 \"no_such_command\" \"kept\""}));
    // The same edits again, this time applied while F2 is current. Apply commits the current
    // binding too, and with no action chosen that must leave F2 as it was.
    open();
    choose_binding("F1");
    choose_action("Switch To Desktop...");
    zdh::type(entry, "4");
    choose_binding("F2");
    apply();
    EXPECT_EQ(config_keys(), (std::vector<std::string>{"9 \"F1\" 0 0 \"desk_linear_flip_to\" \"4\"",
                                                       "9 \"F2\" 0 0 \"no_such_command\" \"kept\""}));
}

// The binding that moves into the deleted one's position is chosen, skipping headers; after the
// last one it is the new last. The sorted bindings are A, B, SHIFT + D, CTRL + C at positions 0 to
// 3. Deleting B (1) chooses SHIFT + D, now at 1; deleting CTRL + C (3) chooses SHIFT + D at 2. A
// header goes away with the last binding under it.
TEST_F(KeyDialogTest, DeleteChoosesTheRowThatTakesItsPlace)
{
    struct Case {
        const char* name;
        const char* remove;
        std::vector<std::string> rows;  // after the delete, "> " marks the chosen one
    } cases[] = {
        {"last row", "CTRL + C",
         {"== Single key ==", "A", "B", "== SHIFT ==", "> SHIFT + D"}},
        {"inside a group", "A", {"== Single key ==", "> B", "== SHIFT ==", "SHIFT + D", "== CTRL ==", "CTRL + C"}},
        {"last of a group, another follows", "B",
         {"== Single key ==", "A", "== SHIFT ==", "> SHIFT + D", "== CTRL ==", "CTRL + C"}},
        {"only one of its group", "SHIFT + D",
         {"== Single key ==", "A", "B", "== CTRL ==", "> CTRL + C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zdh::config_add_key(9, 0, "a", "window_raise", nullptr);
        zdh::config_add_key(9, 0, "b", "window_lower", nullptr);
        zdh::config_add_key(9, 2, "c", "window_close", nullptr);
        // Added last but listed before CTRL + C, because rows follow the modifiers and not the
        // order of the configuration.
        zdh::config_add_key(9, 1, "d", "window_kill", nullptr);
        open();
        choose_binding(c.remove);
        press("Delete Binding");
        EXPECT_EQ(binding_rows(), c.rows);
        EXPECT_TRUE(enabled("Delete Binding"));
        EXPECT_NE(chosen_action(), "");
        close();
        // The delete was not applied, so the four bindings are still configured and would be added
        // twice in the next round.
        zdh::reset_config();
    }
}

TEST_F(KeyDialogTest, DeletingTheOnlyBindingLeavesAnEmptyDialog)
{
    zdh::config_add_key(9, 0, "Menu", "menu_show", "main");
    open();
    choose_binding("Menu");
    // Shows that the entry was filled before the delete, so that its being empty afterwards means
    // something.
    EXPECT_EQ(params(), "main");
    press("Delete Binding");
    EXPECT_TRUE(binding_rows().empty());
    EXPECT_FALSE(enabled("Delete All"));
    EXPECT_FALSE(enabled("Delete Binding"));
    EXPECT_FALSE(enabled("Modify Binding"));
    EXPECT_EQ(chosen_action(), "");
    EXPECT_EQ(params(), "");
    EXPECT_FALSE(params_enabled());
    // The configuration changes only on apply.
    EXPECT_EQ(config_keys().size(), 1u);
}

TEST_F(KeyDialogTest, ApplyAfterDeleteAllEmptiesConfigurationAndLiveBindings)
{
    zdh::config_add_key(9, 0, "Menu", "menu_show", "main");
    zdh::config_add_key(9, 6, "x", "window_close", nullptr);
    open();
    // Gives the dialog a current binding, so Delete All has to drop that choice as well; the apply
    // below must not commit to a copy that is gone.
    choose_binding("Menu");
    press("Delete All");
    EXPECT_TRUE(binding_rows().empty());
    EXPECT_FALSE(enabled("Delete All"));
    EXPECT_FALSE(enabled("Modify Binding"));
    EXPECT_FALSE(params_enabled());
    // Leaves just the calls of apply to compare. Keys are released before the old bindings are
    // removed and grabbed again once the new list is in place, and the save is queued last.
    zdh::clear_calls();
    EXPECT_EQ(apply(), 1);
    EXPECT_EQ(zdh::calls(), (std::vector<std::string>{
                                "apply keyboard_and_mouse/key_bindings",
                                "keys_ungrab",
                                "key_del 9 \"Menu\" 0 0 \"menu_show\" \"main\"",
                                "key_del 9 \"x\" 6 0 \"window_close\" none",
                                "keys_grab",
                                "save_queue",
                            }));
    EXPECT_TRUE(config_keys().empty());
    EXPECT_TRUE(zdh::live_key_bindings().empty());
    // One grab is left after the ungrab and grab pair, so the shell's keys work again even with an
    // empty list.
    EXPECT_EQ(zdh::keys_grabbed(), 1);
}

TEST_F(KeyDialogTest, ApplyWritesTheSortedCopiesWithKeysAndKeepsTheDialog)
{
    zdh::config_add_key(9, 6, "x", "window_close", "");  // an empty string is not kept
    zdh::config_add_key(5, 0, "F1", "exec", "Vexil", 1);   // context and any_mod carried
    // It still has a row in the dialog: the six rows counted below are three bindings and the
    // headers for no modifier, CTRL and CTRL + ALT.
    zdh::config_add_key(9, 2, "", "window_lower", nullptr);  // no key: not written
    open();
    choose_binding("CTRL + ALT + X");
    EXPECT_EQ(apply(), 1);
    // F1 comes first although x was added first: mask 0 sorts before mask 6.
    EXPECT_EQ(config_keys(), (std::vector<std::string>{
                                 "5 \"F1\" 0 1 \"exec\" \"Vexil\"",
                                 "9 \"x\" 6 0 \"window_close\" none",
                             }));
    auto live = zdh::live_key_bindings();
    auto config = config_keys();
    std::sort(config.begin(), config.end());
    EXPECT_EQ(live, config);
    // The dialog goes on with its copies and its current binding.
    EXPECT_EQ(binding_rows().size(), 6u);
    EXPECT_TRUE(enabled("Modify Binding"));
    // Applying again without a change still succeeds and queues a second save.
    EXPECT_EQ(apply(), 1);
    EXPECT_EQ(zdh::saves(), 2);
}

TEST_F(KeyDialogTest, RestoreGivesTheDefaultsUnderSevenHeaders)
{
    // WIN (8) is in none of the defaults, so this binding would show up as an eighth header if the
    // restore kept it.
    zdh::config_add_key(9, 8, "q", "logout", nullptr);
    open();
    choose_binding("WIN + Q");
    press("Restore Default Bindings");
    auto rows = binding_rows();
    // 48 bindings and 7 headers.
    EXPECT_EQ(rows.size(), 55u);
    std::vector<std::string> headers;
    for (const std::string& r : rows)
        if (r.rfind("== ", 0) == 0)
            headers.push_back(r);
    // Fewer modifiers come first, then the smaller mask: 0, then 1, 2, 4, then 3, 5, 6. Sorting by
    // the mask alone would put CTRL + SHIFT (3) before ALT (4).
    EXPECT_EQ(headers, (std::vector<std::string>{"== Single key ==", "== SHIFT ==", "== CTRL ==", "== ALT ==",
                                                 "== CTRL + SHIFT ==", "== ALT + SHIFT ==",
                                                 "== CTRL + ALT ==", }));
    EXPECT_EQ(rows[1], "Menu");
    EXPECT_FALSE(enabled("Modify Binding"));
    EXPECT_FALSE(enabled("Delete Binding"));
    EXPECT_TRUE(enabled("Delete All"));
    EXPECT_EQ(chosen_action(), "");
    EXPECT_FALSE(params_enabled());
    // Restoring twice gives the same set, not twice as many.
    press("Restore Default Bindings");
    EXPECT_EQ(binding_rows(), rows);

    // Closing drops the restore; applying it writes exactly the defaults.
    close();
    EXPECT_EQ(config_keys(), std::vector<std::string>{"9 \"q\" 8 0 \"logout\" none"});
    open();
    press("Restore Default Bindings");
    apply();
    auto keys = config_keys();
    EXPECT_EQ(keys.size(), 48u);
    EXPECT_EQ(keys.front(), "9 \"Menu\" 0 0 \"menu_show\" \"main\"");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "9 \"Insert\" 6 0 \"exec\" \"Vexil\""), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "9 \"F10\" 1 0 \"window_maximized_toggle\" \"default vertical\""), 1);
    // The quotes belong to the search text, so it matches a whole field and not a q inside some
    // action name.
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](const std::string& k) { return k.find("\"q\"") != std::string::npos; }), 0);
    auto live = zdh::live_key_bindings();
    // Sorted after the check of the first entry, which relies on the order that apply wrote.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(live, keys);
}

// Passes through the steps that take or replace strings: copying the configuration, restoring,
// changing an action, typing parameters and adding by capture. It then closes without apply, so
// the dialog has to give back what it still holds.
TEST_F(KeyDialogTest, ClosingFreesEveryReferenceTheDialogTook)
{
    zdh::config_add_key(9, 6, "x", "window_close", nullptr);
    zdh::config_add_key(9, 0, "Menu", "menu_show", "main");
    // Counted after the configuration is filled, so the strings held by its two bindings are in
    // both numbers.
    long before = zdh::string_refs();
    open();
    choose_binding("Menu");
    press("Restore Default Bindings");
    // This is the restored default, not the copy of the configured binding with the same label,
    // which the restore replaced.
    choose_binding("CTRL + ALT + X");
    choose_action("Defined Command");
    zdh::type(entry, "something");
    press("Add Binding");
    zdh::key("p", 2);
    close();
    EXPECT_EQ(zdh::string_refs(), before);
    expect_nothing_held();
}

}  // namespace
