// A test with the headless host running module.so: SetUp loads and starts
// the module, TearDown shuts it down and checks that it left nothing
// behind (string references, handlers, windows, grabs, frozen canvases)
// and never misused the interface.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host.h"
#include "zandle.h"

namespace zdt {

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shuts the module down now and checks what it left (TearDown then
    // only unloads it).
    void shutdown_and_check();
    // Checks that no dialog data holds a reference or resource: to be
    // called when no dialog of the module is open.
    void expect_nothing_held();
};

// Runs `body` and returns what it wrote to standard output.
std::string captured_stdout(const std::function<void()>& body);

// The rows of an icon list as "== header ==" and "label" lines, the
// chosen row marked with "> ".
std::vector<std::string> row_lines(zd_widget* ilist);

std::string module_path();

}  // namespace zdt
