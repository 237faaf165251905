/*
 * Drives the key bindings dialog through its widgets, finding rows and buttons by the text they
 * show. A test calls open first, because the methods that choose, press or read widgets use the
 * pointers it stores, and close clears them again. Results are checked through config_keys, which
 * parses the printed configuration and so needs no open dialog.
 */
#include "keybind_test_support.h"

#include <sstream>

namespace zdt {

void KeysTest::open(const char* params)
{
    cfd = zdh::open_item("keyboard_and_mouse/key_bindings", params);
    ASSERT_NE(cfd, nullptr);
    auto lists = zdh::ilists(cfd);
    ASSERT_EQ(lists.size(), 2u);
    bindings = lists[0];
    actions = lists[1];
    entry = zdh::entry(cfd);
    ASSERT_NE(entry, nullptr);
}

void KeysTest::close()
{
    zdh::close(cfd);
    cfd = nullptr;
    bindings = actions = entry = nullptr;
}

std::string KeysTest::chosen_action()
{
    int r = zdh::selected(actions);
    return r < 0 ? "" : zdh::rows(actions)[static_cast<size_t>(r)].label;
}

static void choose_labelled(zd_widget* list, const std::string& label)
{
    auto rows = zdh::rows(list);
    // Headers are skipped because one can read the same as a binding: a CTRL binding with an empty
    // key is labelled CTRL under the header CTRL.
    for (size_t i = 0; i < rows.size(); i++)
        if (!rows[i].header && rows[i].label == label) {
            EXPECT_TRUE(zdh::choose(list, static_cast<int>(i)));
            return;
        }
    ADD_FAILURE() << "no row labelled " << label;
}

void KeysTest::choose_binding(const std::string& label)
{
    choose_labelled(bindings, label);
}

void KeysTest::choose_action(const std::string& label)
{
    choose_labelled(actions, label);
}

void KeysTest::press(const char* label)
{
    zd_widget* b = zdh::button(cfd, label);
    ASSERT_NE(b, nullptr) << label;
    EXPECT_TRUE(zdh::press(b)) << label << " is disabled";
}

std::vector<std::string> KeysTest::config_keys()
{
    std::vector<std::string> out;
    std::istringstream in(zdh::print_config());
    std::string line;
    std::getline(in, line);  // "key bindings: N"
    // The bindings are the lines indented by two spaces; the first line without that indent ends
    // the section.
    while (std::getline(in, line) && line.rfind("  ", 0) == 0)
        out.push_back(line.substr(2));
    return out;
}

}  // namespace zdt
