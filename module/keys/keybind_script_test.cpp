// The key bindings dialog driven end to end through the zdhost program, as
// an integrator tries it.
#include <gtest/gtest.h>

#include "testkit.h"

namespace {

TEST(KeyDialogScript, OpenerStringCaptureAndApplyWriteAnExecBinding)
{
    // The string given to open ends up as the parameter of the new exec binding. Pressing
    // Control_L alone does not finish the capture; the t that follows does, with CTRL and ALT
    // giving modifiers 2 + 4 = 6.
    tk::SpawnOptions o;
    o.argv = {tk::built_program("zdhost")};
    auto r = tk::run(o,
                     "config key 9 ALT F4 window_close\n"
                     "open keyboard_and_mouse/key_bindings Vexil\n"
                     "key Control_L CTRL\n"
                     "key t CTRL+ALT\n"
                     "apply\n"
                     "close\n"
                     "print config\n"
                     "print live\n"
                     "print host\n",
                     20000);
    // An exit code means something only if the program exited by itself, so that is settled first.
    ASSERT_TRUE(r.status.exited) << tk::describe(r.status);
    EXPECT_EQ(r.status.code, 0) << r.err;
    const std::string expected_start =
        "open: keyboard_and_mouse/key_bindings\n"
        "'Control_L' 'Control_L'\n"
        "'t' 't'\n"
        "apply: 1\n"
        "key bindings: 2\n"
        "  9 \"F4\" 4 0 \"window_close\" none\n"
        "  9 \"t\" 6 0 \"exec\" \"Vexil\"\n";
    // Only the start is compared, as the output of the later print commands follows it.
    EXPECT_EQ(r.out.substr(0, expected_start.size()), expected_start) << r.out;
    EXPECT_NE(r.out.find("live key bindings: 2\n  9 \"F4\" 4 0 \"window_close\" none\n"
                         "  9 \"t\" 6 0 \"exec\" \"Vexil\"\n"),
              std::string::npos)
        << r.out;
    // Once the capture is over and the dialog closed, no handler, input window or grab may remain.
    EXPECT_NE(r.out.find("handlers: 0\ninput windows:\ngrab: none\n"), std::string::npos) << r.out;
}

}  // namespace
