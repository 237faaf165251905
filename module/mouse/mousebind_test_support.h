// A module test with the mouse bindings dialog at hand: opening it, its
// widgets by role, and the configuration's bindings as plain lines.
#pragma once

#include <string>
#include <vector>

#include "module_test_support.h"

namespace zdt {

class MouseDialogTest : public ModuleTest {
protected:
    // Opens the dialog through its registry item; none when it did not open.
    zd_config_dialog* open();

    zd_widget* bindings();  // the binding list
    zd_widget* actions();   // the action list
    zd_widget* params();    // the parameters entry
    zd_widget* button(const std::string& label);
    bool press(const std::string& label);
    // Chooses the binding row with this label (the first, if several).
    bool choose(const std::string& label);
    bool choose(int row);
    // Chooses the action row with this label.
    bool choose_action(const std::string& label);

    std::vector<std::string> rows();  // row_lines of the binding list
    std::string chosen_action();      // label of the chosen action, "" for none
    // The chosen context radio's label, or "?" when none is chosen.
    std::string chosen_context();
    bool radios_disabled();  // all nine
    bool radios_enabled();   // all nine

    zd_config_dialog* cfd = nullptr;
};

// The configuration's bindings as "context button modifiers any_mod action
// params" and "context direction z modifiers any_mod action params" lines,
// in list order; a missing string shows as "-".
std::vector<std::string> config_mouse();
std::vector<std::string> config_wheel();

}  // namespace zdt
