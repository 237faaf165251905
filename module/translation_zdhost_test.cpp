// The module in German, driven through zdhost with the German catalogue of
// the shell's text domain: registry entries, key and hardware-event dialogs
// and the key capture prompt show German texts; the mouse dialog's binding
// labels and headers stay as they are, beside its translated buttons.
#include <gtest/gtest.h>

#include "testkit.h"

namespace {

TEST(ModuleInGerman, DialogsShowTheShellsCatalogue)
{
    TK_REQUIRE_ROOT();
    // One binding of each kind is configured, so the row values are predictable: k0 for the key, 0
    // for the hardware event, m0 and w0 for the mouse. Headers take row numbers too, which puts
    // the only wheel binding at row 3. Escape goes to the capture prompt, whose text names it as
    // the way to cancel, before the next dialog is opened.
    const std::string script = R"(config key 9 CTRL+ALT x window_close
config mouse 3 1 CTRL menu_show main
config wheel 3 0 -1 SHIFT desk_linear_flip_by -1
config acpi 0 5 1 suspend
print registry
open keyboard_and_mouse/key_bindings
print dialog
press "Belegung hinzufügen"
print host
key Escape
open keyboard_and_mouse/acpi_bindings
print dialog
open keyboard_and_mouse/mouse_bindings
print dialog
)";
    // The two adjacent literals of the prompt entry join into one expected line. The ACPI dialog
    // is opened by its keyboard_and_mouse registry path but identifies itself as
    // advanced/acpi_bindings, so the two names differ on purpose of this check.
    const char* const expected[] = {
        R"(category keyboard_and_mouse weight=40 label="Eingabe")",
        R"(item keyboard_and_mouse/key_bindings weight=10 label="Tasten")",
        R"(item keyboard_and_mouse/mouse_bindings weight=20 label="Maustasten")",
        R"(item keyboard_and_mouse/acpi_bindings weight=30 label="Hardware-Schalter")",
        // key bindings
        R"(dialog "Einstellungen der Tastenbelegungen" ZD keyboard_and_mouse/key_bindings)",
        R"(frametable "Tastenbelegungen")",
        R"(0 == STRG + ALT ==)",
        R"(1 "STRG + ALT + X" value=k0)",
        R"(button "Belegung hinzufügen" icon=list-add enabled)",
        R"(button "Belegung löschen" icon=list-remove disabled)",
        R"(button "Belegung ändern" disabled)",
        R"(button "Alle löschen" enabled)",
        R"(button "Standardbelegungen wiederherstellen" icon=zandle)",
        R"(framelist "Aktion")",
        R"(framelist "Aktionsparameter")",
        R"(prompt "Tastenkombination" _keybind_getkey_dialog icon=preferences-desktop-keyboard-shortcuts )"
        R"(text="Bitte drücken Sie die Tastenkombination<br><br>oder <hilight>Esc</hilight> zum Abbrechen.")",
        // hardware events
        R"(dialog "ACPI-Belegungen" ZD advanced/acpi_bindings)",
        R"(frametable "ACPI-Belegungen")",
        R"(0 "Deckel geschlossen" value=0)",
        // mouse bindings: labels and headers as they stand, the rest translated
        R"(dialog "Einstellungen der Mausbelegungen" ZD keyboard_and_mouse/mouse_bindings)",
        R"(0 == Mouse Buttons ==)",
        R"(1 "Left Button + CTRL" value=m0 icon=preferences-desktop-mouse-left)",
        R"(2 == Mouse Wheels ==)",
        R"(3 "Mouse Wheel Down + SHIFT" value=w0 icon=preferences-desktop-mouse-wheel)",
        R"(frametable "Wirkungsbereich")",
        R"(radio "Überall" value=9 chosen disabled)",
        R"(radio "Keiner" value=0 disabled)",
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        std::string error;
        // A failed ASSERT returns from this lambda only, which here skips running the program and
        // all output checks. The locale has to be provided before zdhost starts with LANG naming
        // it.
        ASSERT_TRUE(tk::provide_test_locales(error)) << error;
        tk::SpawnOptions o;
        o.argv = {tk::built_program("zdhost"), "--locale-dir", tk::built_shell_catalogues()};
        o.env = std::vector<std::string>{std::string("LANG=") + tk::german_locale};
        tk::RunResult r = tk::run(o, script);
        ASSERT_TRUE(r.status.exited && r.status.code == 0) << tk::describe(r.status) << "\n" << r.err << r.out;
        EXPECT_EQ(r.err, "");
        for (const char* line : expected)
            EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
        // The quoted texts match whole labels only. "CTRL + ALT" has no quotes, so it catches both
        // the key header and the start of a key row's label; the mouse row that stays English
        // reads "Left Button + CTRL" and does not contain it.
        for (const char* english : {"\"Add Binding\"", "\"Key Bindings\"", "\"Lid Closed\"", "CTRL + ALT"})
            EXPECT_EQ(r.out.find(english), std::string::npos) << english << "\n" << r.out;
    });
}

}  // namespace
