// Capturing a hardware event: the prompt, window, grab and handlers while
// it runs, the shell's hardware events frozen, and every way it ends.
#include <algorithm>

#include "acpibind_test_support.h"

namespace {

using acpit::AcpiTest;
using acpit::Dialog;
using Lines = std::vector<std::string>;

// Drives the dialog in the headless host through Add and checks what a capture holds while it runs
// and what is left once it is over. The two helpers describe the two states, and the tests move
// between them by pressing Add and then sending a hardware event, sending a key or closing the
// dialog. Several tests run more than one capture in the same dialog, so something left over from
// one would also show in the checks of the next.
class AcpiCaptureTest : public AcpiTest {
protected:
    // A capture holds all of these and nothing else.
    void expect_capturing()
    {
        // Counts the prompt only. The bindings dialog is open as well, here and in expect_idle,
        // which wants 0.
        EXPECT_EQ(zdh::dialog_count(), 1);
        EXPECT_EQ(zdh::input_windows().size(), 1u);
        EXPECT_NE(zdh::grab_keyboard(), 0u);
        EXPECT_EQ(zdh::handler_count(ZD_EVENT_KEY_DOWN), 1);
        EXPECT_EQ(zdh::handler_count(ZD_EVENT_ACPI), 1);
        // The total leaves no room for a handler of a third event type: one for keys and one for
        // hardware events make 2.
        EXPECT_EQ(zdh::handler_count(), 2);
        EXPECT_EQ(zdh::acpi_frozen(), 1);
    }
    void expect_idle()
    {
        EXPECT_EQ(zdh::dialog_count(), 0);
        EXPECT_TRUE(zdh::input_windows().empty());
        EXPECT_EQ(zdh::grab_pointer(), 0u);
        EXPECT_EQ(zdh::grab_keyboard(), 0u);
        EXPECT_EQ(zdh::handler_count(), 0);
        EXPECT_EQ(zdh::acpi_frozen(), 0);
    }
};

TEST_F(AcpiCaptureTest, AddShowsAPromptAndGrabsInputUntilAnEventComes)
{
    Dialog d = open();
    ASSERT_TRUE(zdh::press(d.add));
    expect_capturing();
    auto prompts = zdh::prompts();
    ASSERT_EQ(prompts.size(), 1u);
    const zdh::PromptInfo& p = prompts[0];
    EXPECT_EQ(p.name, "ZD");
    EXPECT_EQ(p.class_name, "_acpibind_getbind_dialog");
    EXPECT_EQ(p.title, "ACPI Binding");
    EXPECT_EQ(p.icon, "preferences-system-power-management");
    EXPECT_EQ(p.icon_size, 48);
    EXPECT_EQ(p.text, "Please trigger the ACPI event you wish to bind to, <br><br>or "
                      "<hilight>Escape</hilight> to abort.");
    EXPECT_TRUE(p.shown && p.centered && p.borderless);
    zdh::WindowInfo prompt_win = zdh::window_info(p.xwin);
    // The prompt is tied to the window of the dialog whose cfd acpibind_capture_start passed on.
    EXPECT_EQ(prompt_win.transient_for, zdh::config_dialog_xwin(d.cfd));

    zd_xwin grab = zdh::input_windows()[0];
    zdh::WindowInfo w = zdh::window_info(grab);
    EXPECT_EQ(w.parent, zdh::root_window());
    EXPECT_EQ((std::vector<int>{w.x, w.y, w.w, w.h}), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_TRUE(w.mapped);
    // Both grabs must name the input window, because acpibind_on_key_down ignores keys whose
    // window is not the capture's.
    EXPECT_EQ(zdh::grab_pointer(), grab);
    EXPECT_EQ(zdh::grab_keyboard(), grab);
}

TEST_F(AcpiCaptureTest, ALidCloseBecomesTheLastRowBoundToDimScreen)
{
    // Types 6 and 1 come before the captured type 5, so a list sorted by type would fail the label
    // check below.
    zdh::config_add_acpi(0, 6, 0, "suspend", nullptr);
    zdh::config_add_acpi(0, 1, 1, "exec", "charge-notify");
    Dialog d = open();
    ASSERT_TRUE(zdh::press(d.add));
    // Drops the calls made by Add, so the record compared below starts with the event itself.
    zdh::clear_calls();
    zdh::acpi(5, 1);
    // The capture takes the event, so the shell does not act on it, and
    // ends in this order before the shell handles events again.
    EXPECT_EQ(zdh::calls(), (Lines{"event acpi 5 1", "handler_del 1", "handler_del 6", "grab_release",
                                   "input_window_free", "dialog_del _acpibind_getbind_dialog",
                                   "acpi_thaw"}));
    expect_idle();
    EXPECT_EQ(labels(d.bindings), (Lines{"Power Button", "AC Adapter Plugged", "Lid Closed"}));
    // The new binding is not chosen.
    EXPECT_EQ(zdh::selected(d.bindings), -1);
    // The capture only appended a working copy; the configuration is not saved before apply.
    EXPECT_EQ(zdh::saves(), 0);
    zdh::apply(d.cfd);
    // A line reads context, type, status, action, parameters. The last one has type 5 and status 1
    // from the event, and context 0, "dim_screen" and no parameters from acpibind_on_acpi_event.
    EXPECT_EQ(config_lines(), (Lines{"0 6 0 \"suspend\" none", "0 1 1 \"exec\" \"charge-notify\"",
                                     "0 5 1 \"dim_screen\" none"}));
    // Afterwards the shell handles hardware events itself again.
    zdh::clear_calls();
    zdh::acpi(5, 2);
    // "acpi_handled" marks the shell acting on the event; it is missing from the record of the
    // captured event above.
    EXPECT_EQ(zdh::calls(), (Lines{"event acpi 5 2", "acpi_handled"}));
}

TEST_F(AcpiCaptureTest, OnlyEscapeToTheGrabWindowEndsTheCapture)
{
    struct Case {
        const char* key;
        unsigned modifiers;
        bool to_root;  // delivered to the root window, not the grab window
        bool ends;
    };
    // The modifier rows end the capture because the key handler never looks at modifiers. The last
    // row does not, because the root window is not the capture's window.
    const Case cases[] = {
        {"Escape", 0, false, true},
        {"Escape", ZD_BINDING_MODIFIER_SHIFT, false, true},
        {"Escape", ZD_BINDING_MODIFIER_CTRL | ZD_BINDING_MODIFIER_ALT | ZD_BINDING_MODIFIER_WIN, false, true},
        {"a", 0, false, false},
        {"Return", 0, false, false},
        {"Shift_L", ZD_BINDING_MODIFIER_SHIFT, false, false},
        {"Escape", 0, true, false},
    };
    Dialog d = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.modifiers) + (c.to_root ? " to root" : ""));
        ASSERT_TRUE(zdh::press(d.add));
        zdh::key(c.key, c.modifiers, nullptr, c.to_root ? zdh::root_window() : 0);
        if (c.ends) {
            expect_idle();
            continue;
        }
        // The key was ignored, so prompt, grabs, handlers and freeze must be as they were before
        // it.
        expect_capturing();
        // Still waiting for its event.
        zdh::acpi(3, 0);
        expect_idle();
    }
    // Four of the seven rows outlast their key: "a", "Return", "Shift_L" and Escape to the root.
    // Each then captures type 3, labelled "Button", while the three that end by Escape add no
    // binding.
    EXPECT_EQ(labels(d.bindings), Lines(4, "Button"));
}

TEST_F(AcpiCaptureTest, ASecondAddWhileCapturingDoesNothing)
{
    Dialog d = open();
    ASSERT_TRUE(zdh::press(d.add));
    zdh::clear_calls();
    ASSERT_TRUE(zdh::press(d.add));
    // Only the press is recorded, as acpibind_add returns early while a capture runs. A second
    // start would show up here as further calls.
    EXPECT_EQ(zdh::calls(), Lines{"press \"Add Binding\""});
    expect_capturing();
    zdh::acpi(6, 0);
    expect_idle();
    EXPECT_EQ(labels(d.bindings), Lines{"Power Button"});
}

TEST_F(AcpiCaptureTest, ClosingTheDialogEndsTheCaptureAndThawsHardwareEvents)
{
    struct Case {
        const char* name;
        void (*close)(zd_config_dialog*);
    };
    // Shutdown last: it leaves the module stopped.
    const Case cases[] = {
        {"close", [](zd_config_dialog* cfd) { zdh::close(cfd); }},
        {"shutdown", [](zd_config_dialog*) { zdh::module_shutdown(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened anew for each case, since the case before has destroyed its dialog. The capture
        // is ended by the destructor of the dialog's data.
        Dialog d = open();
        ASSERT_TRUE(zdh::press(d.add));
        c.close(d.cfd);
        EXPECT_TRUE(zdh::config_dialogs().empty());
        expect_nothing_held();
        zdh::clear_calls();
        zdh::acpi(5, 1);
        // The shell acts on the event, so neither the freeze nor the capture's handler has
        // outlived the dialog, even with the module stopped.
        EXPECT_EQ(zdh::calls(), (Lines{"event acpi 5 1", "acpi_handled"}));
    }
}

TEST_F(AcpiCaptureTest, APromptThatCannotBeMadeStartsNoCapture)
{
    Dialog d = open();
    // Makes one dialog creation fail; the second Add below succeeds without a reset.
    zdh::fail_dialogs(1);
    zdh::clear_calls();
    ASSERT_TRUE(zdh::press(d.add));
    // The record stops at the failed prompt, so there is no window, grab, handler or freeze to
    // undo.
    EXPECT_EQ(zdh::calls(), (Lines{"press \"Add Binding\"", "dialog_new failed _acpibind_getbind_dialog"}));
    expect_idle();
    // The next Add starts one.
    ASSERT_TRUE(zdh::press(d.add));
    expect_capturing();
    zdh::key("Escape");
    expect_idle();
    // Escape ended the only capture that started, and no binding was added for it.
    EXPECT_TRUE(labels(d.bindings).empty());
}

}  // namespace
