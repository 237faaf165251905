// The binding list: row labels and icons, the two headers, the sort order
// of both kinds, and the row values the other steps look bindings up by.
#include <algorithm>
#include <string>
#include <vector>

#include "mousebind_test_support.h"

namespace {

using zdt::MouseDialogTest;

TEST_F(MouseDialogTest, LabelsIconsAndValuesOfEveryKindOfRow)
{
    struct Mouse {
        int button, modifiers;
        const char* label;
        const char* icon;
    };
    // In the order the list sorts them.
    const Mouse mice[] = {
        {0, 0, "Extra Button (0)", "extra"},
        {1, 0, "Left Button", "left"},
        {1, 6, "Left Button + CTRL + ALT", "left"},
        {1, 15, "Left Button + SHIFT + CTRL + ALT + WIN", "left"},
        {1, 0x14, "Left Button + ALT", "left"},  // bits above WIN are never shown
        {2, 0x100, "Middle Button", "middle"},
        {3, 1, "Right Button + SHIFT", "right"},
        {4, 4, " + ALT", "extra"},
        {7, 0, "", "extra"},
        {8, 0, "Extra Button (8)", "extra"},
        {9, 0, "Extra Button (9)", "extra"},
        {255, 8, "Extra Button (255) + WIN", "extra"},
    };
    struct Wheel {
        int direction, z, modifiers;
        const char* label;
    };
    const Wheel wheels[] = {
        {-1, 1, 0, "Extra Wheel (-1) Up"},
        {0, 1, 2, "Mouse Wheel Up + CTRL"},
        {0, -1, 0, "Mouse Wheel Down"},
        {1, 3, 0, "Extra Wheel (1) Up"},
        {1, -2, 9, "Extra Wheel (1) Down + SHIFT + WIN"},
    };
    // Added back to front, so every row has to move.
    for (int i = std::size(mice) - 1; i >= 0; i--)
        zdh::config_add_mouse(9, mice[i].button, mice[i].modifiers, "window_move", nullptr);
    for (int i = std::size(wheels) - 1; i >= 0; i--)
        zdh::config_add_wheel(9, wheels[i].direction, wheels[i].z, wheels[i].modifiers, "window_raise", nullptr);
    ASSERT_TRUE(open());

    auto value = [](char kind, size_t i) {
        std::string v(1, kind);
        v += std::to_string(i);
        return v;
    };
    std::vector<zdh::Row> expected;
    expected.push_back({true, "Mouse Buttons", "", ""});
    for (size_t i = 0; i < std::size(mice); i++)
        expected.push_back({false, mice[i].label, value('m', i),
                            std::string("preferences-desktop-mouse-") + mice[i].icon});
    expected.push_back({true, "Mouse Wheels", "", ""});
    for (size_t i = 0; i < std::size(wheels); i++)
        expected.push_back({false, wheels[i].label, value('w', i), "preferences-desktop-mouse-wheel"});
    auto got = zdh::rows(bindings());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); i++) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(got[i].header, expected[i].header);
        EXPECT_EQ(got[i].label, expected[i].label);
        EXPECT_EQ(got[i].value, expected[i].value);
        EXPECT_EQ(got[i].icon, expected[i].icon);
    }
}

TEST_F(MouseDialogTest, EmptyConfigurationShowsNoRowsAndNothingToChange)
{
    ASSERT_TRUE(open());
    EXPECT_TRUE(rows().empty());
    for (const char* b : {"Delete All", "Delete Binding", "Modify Binding"})
        EXPECT_TRUE(zdh::disabled(button(b))) << b;
    EXPECT_FALSE(zdh::disabled(button("Add Binding")));
    EXPECT_FALSE(zdh::disabled(button("Restore Default Bindings")));
    EXPECT_TRUE(radios_disabled());
    EXPECT_EQ(chosen_context(), "Any");
    EXPECT_TRUE(zdh::disabled(params()));
}

TEST_F(MouseDialogTest, OnlyWheelBindingsStartWithTheirHeader)
{
    zdh::config_add_wheel(4, 0, 1, 0, "window_raise", nullptr);
    zdh::config_add_wheel(8, 0, -1, 0, "window_lower", nullptr);
    ASSERT_TRUE(open());
    EXPECT_EQ(rows(), (std::vector<std::string>{"== Mouse Wheels ==", "Mouse Wheel Up", "Mouse Wheel Down"}));
    EXPECT_FALSE(zdh::disabled(button("Delete All")));
    // The second wheel binding is row 2 and is looked up as such.
    ASSERT_TRUE(choose(2));
    EXPECT_EQ(chosen_action(), "Lower");
    EXPECT_EQ(chosen_context(), "Popup");
}

TEST_F(MouseDialogTest, EqualButtonsKeepTheirConfigurationOrderInALongList)
{
    // Many more bindings than a sort orders by insertion alone, each button
    // and modifier set bound many times in several contexts (no part of
    // the order), told apart by their parameters: applying writes them back
    // in the dialog's order.
    struct Binding {
        int context, button, modifiers;
        std::string params;
    };
    std::vector<Binding> model;
    for (int i = 0; i < 300; i++) {
        model.push_back({i % 3 ? 9 : 2, 1 + (i / 3) % 2, i % 2 ? 4 : 0, std::to_string(i)});
        const Binding& b = model.back();
        zdh::config_add_mouse(b.context, b.button, b.modifiers, "exec", b.params.c_str());
    }
    ASSERT_TRUE(open());
    zdh::apply(cfd);
    std::stable_sort(model.begin(), model.end(), [](const Binding& a, const Binding& b) {
        return a.button != b.button ? a.button < b.button : a.modifiers < b.modifiers;
    });
    std::vector<std::string> expected;
    for (const Binding& b : model)
        expected.push_back(std::to_string(b.context) + " " + std::to_string(b.button) + " " +
                           std::to_string(b.modifiers) + " 0 exec " + b.params);
    EXPECT_EQ(zdt::config_mouse(), expected);
}

struct SortCase {
    const char* name;
    std::vector<std::vector<int>> mice;   // context, button, modifiers
    std::vector<std::vector<int>> wheels; // context, direction, z, modifiers
    // The rows' labels, each with the context of its binding.
    std::vector<std::string> expected;
};

void PrintTo(const SortCase& c, std::ostream* os)
{
    *os << c.name;
}

class MouseSortTest : public MouseDialogTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(MouseSortTest, RowsFollowTheSortOrder)
{
    const SortCase& c = GetParam();
    for (const auto& m : c.mice)
        zdh::config_add_mouse(m[0], m[1], m[2], "window_move", nullptr);
    for (const auto& w : c.wheels)
        zdh::config_add_wheel(w[0], w[1], w[2], w[3], "window_raise", nullptr);
    ASSERT_TRUE(open());
    std::vector<std::string> got;
    auto all = zdh::rows(bindings());
    for (size_t i = 0; i < all.size(); i++) {
        if (all[i].header)
            continue;
        ASSERT_TRUE(choose(static_cast<int>(i)));
        got.push_back(all[i].label + " @" + chosen_context());
    }
    EXPECT_EQ(got, c.expected);
}

const SortCase sort_cases[] = {
    {"ButtonThenModifiers",
     {{9, 2, 0}, {9, 1, 4}, {9, 1, 0}},
     {},
     {"Left Button @Any", "Left Button + ALT @Any", "Middle Button @Any"}},
    {"ButtonsCompareUnsigned",
     {{9, 200, 0}, {9, 3, 0}},
     {},
     {"Right Button @Any", "Extra Button (200) @Any"}},
    {"ContextIsNoKey",
     {{5, 1, 0}, {2, 1, 0}},
     {},
     {"Left Button @Manager", "Left Button @Border"}},
    {"WheelsByDirectionSigned",
     {},
     {{9, 2, 1, 0}, {9, 0, 1, 0}, {9, -1, 1, 0}},
     {"Extra Wheel (-1) Up @Any", "Mouse Wheel Up @Any", "Extra Wheel (2) Up @Any"}},
    {"UpBeforeDown",
     {},
     {{2, 0, -1, 0}, {3, 0, 1, 4}},
     {"Mouse Wheel Up + ALT @Zone", "Mouse Wheel Down @Border"}},
    {"SameWayByModifiers",
     {},
     {{9, 0, -1, 4}, {9, 0, -3, 0}, {9, 0, 2, 4}, {9, 0, 1, 0}},
     {"Mouse Wheel Up @Any", "Mouse Wheel Up + ALT @Any", "Mouse Wheel Down @Any",
      "Mouse Wheel Down + ALT @Any"}},
    // A step of 0 shows as Up but equals every binding of its wheel: it
    // neither moves before a Down one nor sorts by its modifiers.
    {"ZeroStepDoesNotPassDown",
     {},
     {{2, 0, -1, 0}, {3, 0, 0, 0}},
     {"Mouse Wheel Down @Border", "Mouse Wheel Up @Zone"}},
    {"ZeroStepsIgnoreModifiers",
     {},
     {{2, 0, 0, 4}, {3, 0, 0, 0}},
     {"Mouse Wheel Up + ALT @Border", "Mouse Wheel Up @Zone"}},
};

INSTANTIATE_TEST_SUITE_P(Orders, MouseSortTest, ::testing::ValuesIn(sort_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
