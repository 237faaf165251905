// The hardware-event dialog driven through the built host program, as a
// person trying the module would: open it, capture an event, choose an
// action, apply and close.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testkit.h"

namespace {

// The lines of `out` that are one of `wanted`, in the order they came.
std::vector<std::string> lines_among(const std::string& out, const std::vector<std::string>& wanted)
{
    std::vector<std::string> got;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        for (const std::string& w : wanted)
            if (line == w)
                got.push_back(line);
    return got;
}

TEST(AcpiScriptTest, ShowsTheDialogAndCarriesACaptureThroughToTheConfiguration)
{
    tk::SpawnOptions o;
    o.argv = {tk::built_program("zdhost")};
    const std::string script =
        "config acpi 0 6 0 suspend\n"
        "open keyboard_and_mouse/acpi_bindings\n"
        "open keyboard_and_mouse/acpi_bindings\n"
        "press \"Add Binding\"\n"
        "print host\n"
        "key a\n"
        "acpi 5 1\n"
        "choose 0 \"Lid Closed\"\n"
        "choose 1 Hibernate\n"
        "print dialog\n"
        "apply\n"
        "print config\n"
        "close\n"
        "print host\n";
    tk::RunResult r = tk::run(o, script);
    ASSERT_TRUE(r.status.exited) << tk::describe(r.status);
    EXPECT_EQ(r.status.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> expected = {
        "open: advanced/acpi_bindings",
        "open: nothing opened",
        // capturing
        "handlers: 2",
        "input windows: 0,0 1x1 mapped",
        "grab: held",
        "prompt \"ACPI Binding\" _acpibind_getbind_dialog icon=preferences-system-power-management "
        "text=\"Please trigger the ACPI event you wish to bind to, <br><br>or <hilight>Escape</hilight> "
        "to abort.\" shown",
        "keys grabbed: 1, frame buttons grabbed: 1, hardware events frozen: 1, saves queued: 0",
        // the dialog after the capture, the new row and its action chosen
        "dialog \"ACPI Bindings\" ZD advanced/acpi_bindings icon=preferences-system-power-management "
        "flags=0 resizable",
        "      ilist #0 rows=2 chosen=1 enabled [cell 0,0 span 2x1 fill 1,1 expand 1,1]",
        "        0 \"Power Button\" value=0",
        "      > 1 \"Lid Closed\" value=1",
        "      button \"Delete Binding\" icon=list-remove enabled [cell 1,1 span 1x1 fill 1,0 expand 1,0]",
        "        > 45 \"Hibernate\" value=hibernate",
        "        entry \"<None>\" disabled",
        "apply: 1",
        "acpi bindings: 2",
        "  0 6 0 \"suspend\" none",
        "  0 5 1 \"hibernate\" none",
        // closed: nothing left but the configuration's strings
        "shared strings: 2 references, 2 held by the configuration",
        "handlers: 0",
        "input windows:",
        "grab: none",
        "open dialogs:",
        "keys grabbed: 1, frame buttons grabbed: 1, hardware events frozen: 0, saves queued: 1",
    };
    EXPECT_EQ(lines_among(r.out, expected), expected) << r.out;
}

}  // namespace
