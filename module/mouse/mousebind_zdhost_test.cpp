// The dialog driven through the zdhost program, as a person would try it:
// open, capture a binding, give it an action and apply.
#include <gtest/gtest.h>

#include "testkit.h"

namespace {

TEST(MouseDialogProgram, ShowsCapturesAndApplies)
{
    // The captured wheel event has direction 0, z -1 and ALT (4). The action chosen in the second
    // icon list, the typed -1 and the Container radio (context 4) complete it, so the
    // configuration prints "4 0 -1 4 0" with that action and parameter.
    const std::string script = R"(config mouse 3 1 0 menu_show main
open keyboard_and_mouse/mouse_bindings
print dialog
press "Add Binding"
print host
wheel 0 -1 ALT
choose 1 "Flip Desktop Linearly..."
type -1
radio Container
apply
print config
)";
    tk::SpawnOptions o;
    o.argv = {tk::built_program("zdhost")};
    tk::RunResult r = tk::run(o, script);
    ASSERT_TRUE(r.status.exited && r.status.code == 0) << tk::describe(r.status) << "\n" << r.err << r.out;
    EXPECT_EQ(r.err, "");
    const char* const expected[] = {
        "open: keyboard_and_mouse/mouse_bindings",
        "dialog \"Mouse Bindings Settings\" ZD keyboard_and_mouse/mouse_bindings",
        "    0 == Mouse Buttons ==",
        "    1 \"Left Button\" value=m0 icon=preferences-desktop-mouse-left",
        "input windows: 0,0 1024x768 mapped",
        "prompt \"Mouse Binding Sequence\" _mousebind_getmouse_dialog",
        "apply: 1",
        "mouse bindings: 1",
        "  3 1 0 0 \"menu_show\" \"main\"",
        "wheel bindings: 1",
        "  4 0 -1 4 0 \"desk_linear_flip_by\" \"-1\"",
    };
    // Each line is searched for on its own, so the order of the output is not checked and
    // additional lines do no harm.
    for (const char* line : expected)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

}  // namespace
