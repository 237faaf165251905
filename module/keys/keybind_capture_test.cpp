// Capturing key combinations: the prompt and grab, the trace lines, adding
// and changing bindings, duplicates, Escape, lone modifiers, the opener's
// parameter string, and ending a capture when the dialog goes away.
#include <string>
#include <vector>

#include "keybind_test_support.h"

namespace {

using zdt::captured_stdout;

// Adds two readings of the capture's state to the shared fixture, both taken from what the test
// host recorded, so a test can tell a running capture from a finished one without looking into the
// dialog's data.
class KeyCaptureTest : public zdt::KeysTest {
protected:
    bool capturing() { return zdh::grab_keyboard() != 0; }
    // Checks handlers, window, grabs and prompt together, so a single leftover fails even when the
    // grab itself is gone. It also holds while the settings dialog is open, because dialog_count()
    // does not include that dialog.
    void expect_capture_over()
    {
        EXPECT_EQ(zdh::handler_count(), 0);
        EXPECT_TRUE(zdh::input_windows().empty());
        EXPECT_EQ(zdh::grab_pointer(), 0u);
        EXPECT_EQ(zdh::grab_keyboard(), 0u);
        EXPECT_EQ(zdh::dialog_count(), 0);
    }
};

TEST_F(KeyCaptureTest, AddOpensThePromptAndGrabsInputThroughATinyWindow)
{
    open();
    // Forgets the calls made while the settings dialog opened, so the handler_add entries below
    // come from this button press.
    zdh::clear_calls();
    press("Add Binding");
    auto prompts = zdh::prompts();
    ASSERT_EQ(prompts.size(), 1u);
    const zdh::PromptInfo& p = prompts[0];
    EXPECT_EQ(p.name, "ZD");
    EXPECT_EQ(p.class_name, "_keybind_getkey_dialog");
    EXPECT_EQ(p.title, "Key Binding Sequence");
    EXPECT_EQ(p.icon, "preferences-desktop-keyboard-shortcuts");
    EXPECT_EQ(p.icon_size, 48);
    EXPECT_EQ(p.text, "Please press key sequence,<br><br>or <hilight>Escape</hilight> to abort.");
    EXPECT_TRUE(p.shown && p.centered && p.borderless);
    EXPECT_EQ(zdh::window_info(p.xwin).transient_for, zdh::config_dialog_xwin(cfd));

    auto windows = zdh::input_windows();
    ASSERT_EQ(windows.size(), 1u);
    zdh::WindowInfo w = zdh::window_info(windows[0]);
    EXPECT_EQ(w.parent, zdh::root_window());
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    EXPECT_EQ(w.w, 1);
    EXPECT_EQ(w.h, 1);
    EXPECT_TRUE(w.mapped);
    // Both grabs must sit on the one tiny window. A key event that names another window is
    // ignored, as a later test shows.
    EXPECT_EQ(zdh::grab_pointer(), windows[0]);
    EXPECT_EQ(zdh::grab_keyboard(), windows[0]);
    // Handlers for key presses, button presses and releases, and wheels.
    std::vector<std::string> added;
    for (const std::string& c : zdh::calls())
        if (c.rfind("handler_add", 0) == 0)
            added.push_back(c);
    EXPECT_EQ(added, (std::vector<std::string>{
                         "handler_add " + std::to_string(ZD_EVENT_KEY_DOWN),
                         "handler_add " + std::to_string(ZD_EVENT_MOUSE_BUTTON_DOWN),
                         "handler_add " + std::to_string(ZD_EVENT_MOUSE_BUTTON_UP),
                         "handler_add " + std::to_string(ZD_EVENT_MOUSE_WHEEL),
                     }));
    // Ending releases handlers, prompt, grab and window in that order.
    zdh::clear_calls();
    zdh::key("Escape");
    std::vector<std::string> order;
    // Arguments are cut off at the first space, so the handler_del entries compare equal whichever
    // handler they name. A call without arguments has no space: find gives npos and substr keeps
    // the whole text.
    for (const std::string& c : zdh::calls())
        if (c.rfind("handler_del", 0) == 0 || c.rfind("dialog_del", 0) == 0 || c == "grab_release" ||
            c == "input_window_free")
            order.push_back(c.substr(0, c.find(' ')));
    EXPECT_EQ(order, (std::vector<std::string>{"handler_del", "handler_del", "handler_del", "handler_del",
                                               "dialog_del", "grab_release", "input_window_free"}));
    expect_capture_over();
}

// Compares the printed line with what the event holds. A null string leaves its field out; a null
// key gives the unknown-key line, yet the press still makes a binding as long as the key name is
// there.
TEST_F(KeyCaptureTest, TraceLinesNameTheKey)
{
    struct Case {
        const char* keyname;
        const char* key;
        const char* string;
        const char* line;
        bool ends;  // the press makes a binding
    } cases[] = {
        {"a", "a", "a", "'a' 'a' 'a'\n", true},
        {"F10", "F10", nullptr, "'F10' 'F10'\n", true},
        {"b", nullptr, "b", "unknown key!!!!\n", true},
        // Without a key name there is nothing to bind: the capture waits on.
        {nullptr, nullptr, nullptr, "unknown key!!!!\n", false},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        if (!capturing())
            press("Add Binding");
        // Built by hand because the name fields may be null here. The window is read again for
        // each case, since the previous capture and its grab may have ended.
        zd_event_key ev{c.keyname, c.key, c.string, zdh::grab_keyboard(), 0};
        EXPECT_EQ(captured_stdout([&] { zdh::deliver_key(ev); }), c.line);
        EXPECT_EQ(capturing(), !c.ends);
    }
    // Three of the four presses left a binding. They came in the order A, F10, B; the rows are
    // sorted, while the mark stays on the one added last.
    EXPECT_EQ(binding_rows(), (std::vector<std::string>{"== Single key ==", "A", "> B", "F10"}));
    zdh::key("Escape");
    expect_capture_over();
}

TEST_F(KeyCaptureTest, EscapeAloneGivesUpButWithAModifierIsAKey)
{
    zdh::config_add_key(9, 0, "F1", "window_raise", nullptr);
    open();
    press("Add Binding");
    // The Escape that gives up leaves no trace line, so the capture has to test for it before it
    // traces.
    std::string out = captured_stdout([] { zdh::key("Escape"); });
    EXPECT_EQ(out, "");
    expect_capture_over();
    EXPECT_EQ(binding_rows(), (std::vector<std::string>{"== Single key ==", "F1"}));

    press("Add Binding");
    zdh::key("Escape", ZD_BINDING_MODIFIER_CTRL);
    expect_capture_over();
    EXPECT_EQ(binding_rows(), (std::vector<std::string>{"== Single key ==", "F1", "== CTRL ==", "> CTRL + Escape"}));
    apply();
    // The fields are context, key, modifiers, any_mod, action and parameters: here context 9, CTRL
    // as 2, any_mod 0 and no action yet.
    EXPECT_EQ(config_keys(), (std::vector<std::string>{"9 \"F1\" 0 0 \"window_raise\" none",
                                                       "9 \"Escape\" 2 0 none none"}));
}

TEST_F(KeyCaptureTest, HeldModifiersThenAKeyAddAFreshBinding)
{
    zdh::config_add_key(9, 0, "F1", "window_raise", nullptr);
    open();
    // F1 runs an action, so the empty action and parameters checked after the add show that the
    // new binding took nothing from the one chosen before.
    choose_binding("F1");
    press("Add Binding");
    std::string out = captured_stdout([] {
        zdh::key("Control_L", ZD_BINDING_MODIFIER_CTRL);
        zdh::key("Alt_L", ZD_BINDING_MODIFIER_CTRL | ZD_BINDING_MODIFIER_ALT);
    });
    EXPECT_EQ(out, "'Control_L' 'Control_L'\n'Alt_L' 'Alt_L'\n");
    EXPECT_TRUE(capturing()) << "a lone modifier ended the capture";
    // Bits above WIN in the event's mask do not reach the binding.
    out = captured_stdout([] { zdh::key("x", 6 | 0x40, "x"); });
    // The mask 0x46 is cut to 6, CTRL (2) plus ALT (4), and both the row and the stored binding
    // show that value.
    EXPECT_EQ(out, "'x' 'x' 'x'\n");
    expect_capture_over();
    // A new modifier set gets its own header, with the new row chosen below it.
    EXPECT_EQ(binding_rows(), (std::vector<std::string>{"== Single key ==", "F1", "== CTRL + ALT ==",
                                                        "> CTRL + ALT + X"}));
    EXPECT_EQ(chosen_action(), "");
    EXPECT_EQ(params(), "");
    EXPECT_FALSE(params_enabled());
    EXPECT_TRUE(enabled("Modify Binding"));
    apply();
    EXPECT_EQ(config_keys(), (std::vector<std::string>{"9 \"F1\" 0 0 \"window_raise\" none",
                                                       "9 \"x\" 6 0 none none"}));
}

TEST_F(KeyCaptureTest, ShiftAloneKeepsTheCaptureAndTracesOnce)
{
    open();
    press("Add Binding");
    EXPECT_EQ(captured_stdout([] { zdh::key("Shift_L", ZD_BINDING_MODIFIER_SHIFT); }), "'Shift_L' 'Shift_L'\n");
    EXPECT_TRUE(capturing());
    EXPECT_TRUE(binding_rows().empty());
    zdh::key("Escape");
}

// A duplicate is a match of key and modifiers together: x and Up share mask 6 and still keep
// separate rows. The list stays at five rows throughout.
TEST_F(KeyCaptureTest, AddingAnExistingCombinationChoosesItsRow)
{
    zdh::config_add_key(9, 6, "Up", "window_raise", nullptr);
    zdh::config_add_key(9, 6, "x", "window_close", nullptr);
    zdh::config_add_key(9, 0, "Menu", "menu_show", "main");
    struct Case {
        const char* key;
        unsigned mods;
        std::vector<std::string> rows;
    } cases[] = {
        {"x", 6, {"== Single key ==", "Menu", "== CTRL + ALT ==", "> CTRL + ALT + X", "CTRL + ALT + Up"}},
        {"Up", 6, {"== Single key ==", "Menu", "== CTRL + ALT ==", "CTRL + ALT + X", "> CTRL + ALT + Up"}},
        {"Menu", 0, {"== Single key ==", "> Menu", "== CTRL + ALT ==", "CTRL + ALT + X", "CTRL + ALT + Up"}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        press("Add Binding");
        zdh::key(c.key, c.mods);
        expect_capture_over();
        EXPECT_EQ(binding_rows(), c.rows);
        // A freshly added binding would have no action, so a non-empty one shows that the existing
        // binding was chosen.
        EXPECT_NE(chosen_action(), "");
    }
    // The last case chose Menu, which is row 1 because its header counts as row 0.
    EXPECT_EQ(zdh::shown_row(bindings), 1);
}

// The current binding must be committed before the new one is sorted in, because row values name
// positions. At first b is k0 and z is k1; once a is in front, k1 is b and k2 is z. A commit made
// afterwards under the old value k1 would put "2" on b.
TEST_F(KeyCaptureTest, AddingCommitsTheBindingThatWasCurrent)
{
    zdh::config_add_key(9, 2, "b", "window_raise", nullptr);
    zdh::config_add_key(9, 2, "z", "window_lower", nullptr);
    open();
    choose_binding("CTRL + Z");
    choose_action("Switch To Desktop...");
    zdh::type(entry, "2");
    press("Add Binding");
    zdh::key("a", ZD_BINDING_MODIFIER_CTRL);  // sorts before the current one
    EXPECT_EQ(binding_rows(), (std::vector<std::string>{"== CTRL ==", "> CTRL + A", "CTRL + B", "CTRL + Z"}));
    choose_binding("CTRL + Z");
    EXPECT_EQ(chosen_action(), "Switch To Desktop...");
    EXPECT_EQ(params(), "2");
    choose_binding("CTRL + B");
    EXPECT_EQ(chosen_action(), "Raise");
}

// Modify replaces the key and modifiers of the current binding. The "blub" line follows the trace
// when the trigger is written, for its own or a new combination, and is missing when another
// binding already has it.
TEST_F(KeyCaptureTest, ModifyChangesTheTriggerInPlaceUnlessAnotherHasIt)
{
    // Context 5 and any_mod 1 differ from the 9 and 0 of a captured binding, so the final check
    // can tell a changed binding from a new one.
    zdh::config_add_key(5, 2, "b", "exec", "Vexil", 1);
    zdh::config_add_key(9, 2, "c", "window_close", nullptr);
    open();

    // To its own combination: still one binding, label refreshed.
    choose_binding("CTRL + B");
    press("Modify Binding");
    EXPECT_EQ(captured_stdout([] { zdh::key("b", ZD_BINDING_MODIFIER_CTRL); }), "'b' 'b'\nblub\n");
    EXPECT_EQ(binding_rows(), (std::vector<std::string>{"== CTRL ==", "> CTRL + B", "CTRL + C"}));

    // To another binding's combination: nothing changes, that row is chosen.
    press("Modify Binding");
    EXPECT_EQ(captured_stdout([] { zdh::key("c", ZD_BINDING_MODIFIER_CTRL); }), "'c' 'c'\n");
    EXPECT_EQ(binding_rows(), (std::vector<std::string>{"== CTRL ==", "CTRL + B", "> CTRL + C"}));

    // To a new one: the label changes where the row is; no re-sort yet.
    choose_binding("CTRL + B");
    press("Modify Binding");
    EXPECT_EQ(captured_stdout([] { zdh::key("F12", ZD_BINDING_MODIFIER_ALT); }), "'F12' 'F12'\nblub\n");
    expect_capture_over();
    EXPECT_EQ(binding_rows(), (std::vector<std::string>{"== CTRL ==", "> ALT + F12", "CTRL + C"}));
    apply();
    // The ALT binding is written first although ALT sorts after CTRL: apply hands over the working
    // copies in their present order, and sorting waits for a rebuild.
    EXPECT_EQ(config_keys(), (std::vector<std::string>{"5 \"F12\" 4 1 \"exec\" \"Vexil\"",
                                                       "9 \"c\" 2 0 \"window_close\" none"}));
}

// The opener keeps the string in open_params and starts the add itself, so no button is pressed
// here. The captured key then gets "exec" with that string instead of an empty action.
TEST_F(KeyCaptureTest, OpenerParameterStringPreparesAnExecBinding)
{
    open("Vexil");
    ASSERT_TRUE(capturing()) << "the opener did not start a capture";
    zdh::key("t", ZD_BINDING_MODIFIER_CTRL | ZD_BINDING_MODIFIER_ALT);
    expect_capture_over();
    EXPECT_EQ(binding_rows(), (std::vector<std::string>{"== CTRL + ALT ==", "> CTRL + ALT + T"}));
    EXPECT_EQ(chosen_action(), "Defined Command");
    EXPECT_EQ(params(), "Vexil");
    EXPECT_TRUE(params_enabled());
    apply();
    EXPECT_EQ(config_keys(), std::vector<std::string>{"9 \"t\" 6 0 \"exec\" \"Vexil\""});
    EXPECT_EQ(zdh::live_key_bindings(), std::vector<std::string>{"9 \"t\" 6 0 \"exec\" \"Vexil\""});
}

// The capture handles pointer events too, but they neither make a binding nor end it. The q is
// sent to the root window instead of the grab window and must be ignored.
TEST_F(KeyCaptureTest, OtherWindowsAndPointerEventsChangeNothing)
{
    open();
    press("Add Binding");
    zdh::key("q", 0, "q", zdh::root_window());
    zdh::button_press(1);
    zdh::button_release(1);
    zdh::wheel(0, -1);
    EXPECT_TRUE(capturing());
    EXPECT_TRUE(binding_rows().empty());
    zdh::key("Escape");
    expect_capture_over();
}

// Without a prompt, nothing may stay grabbed or registered, or the user would lose the keyboard
// with no hint how to get out. The current binding also stays chosen.
TEST_F(KeyCaptureTest, NoPromptMeansNoCapture)
{
    zdh::config_add_key(9, 2, "b", "window_raise", nullptr);
    open();
    choose_binding("CTRL + B");
    // Set after open(), so the one failure is left for the prompt.
    zdh::fail_dialogs(1);
    press("Add Binding");
    expect_capture_over();
    EXPECT_EQ(binding_rows(), (std::vector<std::string>{"== CTRL ==", "> CTRL + B"}));
    // The next press captures as usual.
    press("Add Binding");
    zdh::key("n", ZD_BINDING_MODIFIER_CTRL);
    EXPECT_EQ(binding_rows(), (std::vector<std::string>{"== CTRL ==", "CTRL + B", "> CTRL + N"}));
}

// Closing has to end the capture along with the dialog's data, as a handler left behind would run
// on freed memory. The second half starts its capture through the opener's parameter string and
// ends it through shutdown.
TEST_F(KeyCaptureTest, ClosingTheDialogEndsARunningCapture)
{
    open();
    press("Add Binding");
    ASSERT_TRUE(capturing());
    close();
    expect_capture_over();
    // A key press now reaches no handler of freed data.
    zdh::key("x", ZD_BINDING_MODIFIER_CTRL);
    expect_nothing_held();

    // The same through the module's shutdown.
    open("Vexil");
    ASSERT_TRUE(capturing());
    shutdown_and_check();
}

}  // namespace
