// The zdhost program as a person runs it: a script on standard input,
// what it prints, and how it reports a step it cannot run.
#include <gtest/gtest.h>

#include "testkit.h"

namespace {

// Starts the built zdhost program with a script on standard input and hands back its output, error
// text and exit status. The tests compare these with exact text, so a change to the program's
// wording or to the registry's contents must be made here as well.
tk::RunResult zdhost(const std::string& script, std::vector<std::string> extra = {})
{
    tk::SpawnOptions o;
    o.argv = {tk::built_program("zdhost")};
    o.argv.insert(o.argv.end(), extra.begin(), extra.end());
    return tk::run(o, script, 20000);
}

TEST(ZdhostProgram, PrintsTheRegistryAndShutsTheModuleDownAtTheEnd)
{
    auto r = zdhost("# the module registers itself\nprint registry\n");
    ASSERT_TRUE(r.status.exited) << tk::describe(r.status);
    EXPECT_EQ(r.status.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "category keyboard_and_mouse weight=40 label=\"Input\" icon=preferences-behavior\n"
              "  item keyboard_and_mouse/key_bindings weight=10 label=\"Keys\" "
              "icon=preferences-desktop-keyboard-shortcuts\n"
              "  item keyboard_and_mouse/mouse_bindings weight=20 label=\"Mouse Buttons\" "
              "icon=preferences-desktop-mouse\n"
              "  item keyboard_and_mouse/acpi_bindings weight=30 label=\"Hardware Switches\" "
              "icon=preferences-system-power-management\n");
    // The script shuts the module down itself, so the host must not do it a second time; status 0
    // also shows that no misuse was recorded.
    r = zdhost("shutdown\nprint registry\n");
    EXPECT_EQ(r.out, "shutdown: 1\nregistry empty\n");
    EXPECT_EQ(r.status.code, 0) << r.err;
}

TEST(ZdhostProgram, StopsAtAStepItCannotRun)
{
    // Each script fails at one step, and the message gives that step's line counted from 1:
    // frobnicate is on the second line of its script.
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"print registry\nfrobnicate\necho never\n", "zdhost: line 2: unknown step frobnicate\n"},
        {"press Apply\n", "zdhost: line 1: no dialog is open\n"},
        {"key x HYPER\n", "zdhost: line 1: not a modifier set: HYPER\n"},
        {"echo \"open\n", "zdhost: line 1: unclosed quote\n"},
        {"open\n", "zdhost: line 1: usage: open PATH [PARAMS]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto r = zdhost(c.script);
        EXPECT_EQ(r.status.code, 1);
        // An exact match also proves that no misuse message follows the script's own error.
        EXPECT_EQ(r.err, c.message);
        // This matters for the first case, where the echo after the failing step must not run.
        EXPECT_EQ(r.out.find("never"), std::string::npos);
    }
    // Loading fails before the script is read, so an empty one will do.
    auto r = zdhost("", {"--module", "/nonexistent/module.so"});
    EXPECT_EQ(r.status.code, 1);
    // The reason after the path comes from the loader and can vary, so just the beginning is
    // compared.
    EXPECT_NE(r.err.find("zdhost: cannot load /nonexistent/module.so"), std::string::npos) << r.err;
}

}  // namespace
