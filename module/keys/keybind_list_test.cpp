// The binding list: sort order, groups under headers, labels, and one
// redraw per refill.
#include <algorithm>
#include <string>
#include <vector>

#include "keybind_test_support.h"

namespace {

class KeyListTest : public zdt::KeysTest {};

// Headers are made inside the loop over the bindings, so with no bindings there is not even a
// header row.
TEST_F(KeyListTest, EmptyConfigurationShowsNothingAndOffersOnlyAdding)
{
    open();
    EXPECT_TRUE(binding_rows().empty());
    EXPECT_TRUE(enabled("Add Binding"));
    EXPECT_FALSE(enabled("Delete All"));
    EXPECT_FALSE(enabled("Delete Binding"));
    EXPECT_FALSE(enabled("Modify Binding"));
    EXPECT_FALSE(params_enabled());
}

// The rank weighs modifier count above modifier bits and those above key length. WIN is 8 and CTRL
// + ALT is 6, yet WIN comes first, with one modifier against two. F9 precedes End by length, while
// End, F10 and Tab tie at three and fall to their bytes.
TEST_F(KeyListTest, GroupsSortedByModifierCountThenSetThenKeyLengthThenName)
{
    // Added out of order on purpose.
    zdh::config_add_key(9, 6, "Up", "window_raise", nullptr);
    zdh::config_add_key(9, 0, "F10", nullptr, nullptr);
    zdh::config_add_key(9, 1, "Up", nullptr, nullptr);
    // Bit 16 is masked out of the modifier count but stays in the rank and in the test for a new
    // group. The binding therefore follows those with modifiers 0 and gets a second Single key
    // header of its own.
    zdh::config_add_key(9, 16, "a", nullptr, nullptr);  // only a bit no modifier name covers
    zdh::config_add_key(9, 0, "F9", nullptr, nullptr);
    zdh::config_add_key(9, 6, "x", "window_close", nullptr);
    zdh::config_add_key(9, 2, "End", nullptr, nullptr);
    zdh::config_add_key(9, 0, "x", nullptr, nullptr);
    // A null key counts as length 0, so it sorts first within its modifier set.
    zdh::config_add_key(9, 0, nullptr, nullptr, nullptr);
    zdh::config_add_key(9, 8, "b", nullptr, nullptr);
    zdh::config_add_key(9, 4, "y", nullptr, nullptr);
    zdh::config_add_key(9, 0, "Tab", nullptr, nullptr);
    zdh::config_add_key(9, 0, "End", nullptr, nullptr);
    // Both keys have length 20 and the prefix XF86Audi, so only zd_util_strcmp can put Lower
    // before Raise.
    zdh::config_add_key(9, 0, "XF86AudioRaiseVolume", nullptr, nullptr);  // same length and first
    zdh::config_add_key(9, 0, "XF86AudioLowerVolume", nullptr, nullptr);  // eight bytes
    open();
    EXPECT_EQ(binding_rows(), (std::vector<std::string>{
                                  "== Single key ==", "<None>", "X", "F9", "End", "F10", "Tab",
                                  "XF86AudioLowerVolume", "XF86AudioRaiseVolume",
                                  "== Single key ==", "A",
                                  "== SHIFT ==", "SHIFT + Up",
                                  "== CTRL ==", "CTRL + End",
                                  "== ALT ==", "ALT + Y",
                                  "== WIN ==", "WIN + B",
                                  "== CTRL + ALT ==", "CTRL + ALT + X", "CTRL + ALT + Up",
                              }));
    // Row values number the bindings in their sorted order.
    std::vector<std::string> values;
    for (const zdh::Row& r : zdh::rows(bindings))
        if (!r.header)
            values.push_back(r.value);
    EXPECT_EQ(values, (std::vector<std::string>{"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7",
                                                "k8", "k9", "k10", "k11", "k12", "k13", "k14"}));
}

TEST_F(KeyListTest, LabelsNameModifiersInFixedOrderAndCapitaliseOnlyTheLabel)
{
    struct Case {
        unsigned modifiers;
        const char* key;
        const char* label;
    } cases[] = {
        {6, "x", "CTRL + ALT + X"},
        {5, "Left", "ALT + SHIFT + Left"},
        {0, "Escape", "Escape"},
        {15, "b", "CTRL + ALT + SHIFT + WIN + B"},
        {9, "c", "SHIFT + WIN + C"},
        {2, "", "CTRL"},
        {0, "", "<None>"},
        {2 | 32, "d", "CTRL + D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        zdh::config_add_key(9, c.modifiers, c.key, "window_close", nullptr);
        open();
        ASSERT_EQ(binding_rows().size(), 2u);
        EXPECT_EQ(binding_rows()[1], c.label);
        // The configuration outlives the dialog, so each case has to empty it again; otherwise the
        // next one would open on two bindings and fail the row count.
        press("Delete All");
        EXPECT_EQ(apply(), 1);
        close();
    }
    // The binding itself keeps its key as it was.
    zdh::config_add_key(9, 2, "x", "window_close", nullptr);
    open();
    choose_binding("CTRL + X");
    apply();
    // The key is still a small x because label_into capitalises its own string and leaves the
    // binding's key alone.
    EXPECT_EQ(config_keys(), std::vector<std::string>{"9 \"x\" 2 0 \"window_close\" none"});
}

TEST_F(KeyListTest, EqualKeysKeepTheirConfigurationOrderInALongList)
{
    // Many more bindings than a sort orders by insertion alone, each key
    // bound a hundred times under two modifier sets, told apart by their
    // parameters: applying writes them back in the dialog's order.
    const char* const keys[] = {"a", "b", "c"};
    struct Binding {
        int modifiers;
        const char* key;
        std::string params;
    };
    std::vector<Binding> model;
    for (int i = 0; i < 300; i++) {
        // Neighbours share a key and differ in modifiers: 0 and 1 are "a" without and with CTRL, 2
        // and 3 are "b", and 6 is a plain "a" again. Plain "a" must thus come back with the
        // parameters 0, 6, 12 and so on.
        model.push_back({i % 2 ? 2 : 0, keys[(i / 2) % 3], std::to_string(i)});
        zdh::config_add_key(9, model.back().modifiers, model.back().key, "exec", model.back().params.c_str());
    }
    open();
    apply();
    // Comparing modifiers as numbers is enough here, since 0 and 2 order the same by count and by
    // value, and the keys are all one byte long.
    std::stable_sort(model.begin(), model.end(), [](const Binding& a, const Binding& b) {
        return a.modifiers != b.modifiers ? a.modifiers < b.modifiers : std::string(a.key) < b.key;
    });
    std::vector<std::string> expected;
    for (const Binding& b : model)
        expected.push_back("9 \"" + std::string(b.key) + "\" " + std::to_string(b.modifiers) + " 0 \"exec\" \"" +
                           b.params + "\"");
    EXPECT_EQ(config_keys(), expected);
}

TEST_F(KeyListTest, LabelIsCutAt255Characters)
{
    std::string key(300, 'k');
    zdh::config_add_key(9, 2, key.c_str(), nullptr, nullptr);
    open();
    // The uncut label would have 307 characters, 7 for "CTRL + " and 300 for the key, so 248 of
    // the key's characters remain.
    std::string label = binding_rows().at(1);
    EXPECT_EQ(label.size(), 255u);
    EXPECT_EQ(label.substr(0, 8), "CTRL + K");
}

TEST_F(KeyListTest, EveryRefillRedrawsOnce)
{
    zdh::config_add_key(9, 2, "x", "window_close", nullptr);
    open();
    // The counts are taken after open has filled the list, so that only the refill caused by the
    // press is measured.
    int list = zdh::redraws(bindings);
    int canvas = zdh::canvas_redraws(bindings);
    int theme = zdh::theme_recalcs();
    press("Restore Default Bindings");
    EXPECT_EQ(zdh::redraws(bindings), list + 1);
    EXPECT_EQ(zdh::canvas_redraws(bindings), canvas + 1);
    EXPECT_EQ(zdh::theme_recalcs(), theme + 1);
    EXPECT_FALSE(zdh::frozen_anywhere());
}

}  // namespace
