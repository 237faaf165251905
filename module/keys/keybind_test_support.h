// The key bindings dialog opened in the headless host, with its widgets
// at hand and the configuration's key bindings readable as text.
#pragma once

#include <string>
#include <vector>

#include "module_test_support.h"

namespace zdt {

class KeysTest : public ModuleTest {
protected:
    // Opens the dialog through its registry item; fails the test when no
    // dialog is made.
    void open(const char* params = nullptr);
    void close();

    std::vector<std::string> binding_rows() { return row_lines(bindings); }
    // The label of the chosen action row, "" when none is chosen.
    std::string chosen_action();
    // Chooses the binding row with this label; fails the test when there
    // is none.
    void choose_binding(const std::string& label);
    void choose_action(const std::string& label);
    void press(const char* label);
    bool enabled(const char* label) { return !zdh::disabled(zdh::button(cfd, label)); }
    std::string params() { return zdh::text(entry); }
    bool params_enabled() { return !zdh::disabled(entry); }
    int apply() { return zdh::apply(cfd); }
    // The configuration's key bindings as "context key modifiers any_mod
    // action params" lines, in list order.
    static std::vector<std::string> config_keys();

    zd_config_dialog* cfd = nullptr;
    zd_widget* bindings = nullptr;
    zd_widget* actions = nullptr;
    zd_widget* entry = nullptr;
};

}  // namespace zdt
