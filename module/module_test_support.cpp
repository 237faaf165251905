/*
 * Runs each test against a freshly loaded module and helps it read what the module shows or
 * prints. SetUp resets the host before loading and starting the module. TearDown shuts the module
 * down, checks that nothing is still held, and reports the interface errors the host recorded
 * before it resets the host again.
 */
#include "module_test_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "testkit.h"

namespace zdt {

std::string module_path()
{
    return tk::built_library("module.so");
}

void ModuleTest::SetUp()
{
    zdh::reset();
    std::string why;
    ASSERT_TRUE(zdh::load_module(module_path(), why)) << why;
    ASSERT_TRUE(zdh::module_init());
}

void ModuleTest::expect_nothing_held()
{
    // The configuration holds string references of its own, so the total has to equal its share
    // rather than zero.
    EXPECT_EQ(zdh::string_refs(), zdh::config_string_refs())
        << "the module still holds shared-string references";
    EXPECT_EQ(zdh::handler_count(), 0);
    EXPECT_TRUE(zdh::input_windows().empty());
    EXPECT_EQ(zdh::grab_pointer(), 0u);
    EXPECT_EQ(zdh::grab_keyboard(), 0u);
    EXPECT_EQ(zdh::dialog_count(), 0);
    EXPECT_EQ(zdh::acpi_frozen(), 0);
    EXPECT_FALSE(zdh::frozen_anywhere());
}

void ModuleTest::shutdown_and_check()
{
    // A test may already have shut the module down itself; TearDown's call then finds nothing to
    // do.
    if (!zdh::module_started())
        return;
    EXPECT_EQ(zdh::module_shutdown(), 1);
    EXPECT_TRUE(zdh::config_dialogs().empty());
    expect_nothing_held();
}

void ModuleTest::TearDown()
{
    shutdown_and_check();
    for (const std::string& e : zdh::errors())
        ADD_FAILURE() << "interface misuse: " << e;
    zdh::reset();
}

std::string captured_stdout(const std::function<void()>& body)
{
    // Text buffered earlier must reach the real output before descriptor 1 is redirected, or it
    // would land in the capture.
    std::fflush(stdout);
    int fd = memfd_create("captured-stdout", 0);
    int saved = dup(1);
    if (fd < 0 || saved < 0 || dup2(fd, 1) < 0) {
        ADD_FAILURE() << "cannot capture standard output";
        body();
        return "";
    }
    body();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    char buf[4096];
    ssize_t n;
    // Descriptor 1 was a duplicate of fd and shared its file offset, which now stands at the end
    // of the written text.
    lseek(fd, 0, SEEK_SET);
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(fd);
    return out;
}

std::vector<std::string> row_lines(zd_widget* ilist)
{
    std::vector<std::string> out;
    int chosen = zdh::selected(ilist);
    int i = 0;
    for (const zdh::Row& r : zdh::rows(ilist)) {
        std::string line = r.header ? "== " + r.label + " ==" : r.label;
        out.push_back((i++ == chosen ? "> " : "") + line);
    }
    return out;
}

}  // namespace zdt
