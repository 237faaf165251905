// The pointer set answers membership exactly as a plain set would through
// any mix of adding and removing: runs of neighbouring slots that wrap
// around the end of the array, removals in the middle of a run, growth.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "pointer_set.h"

namespace {

std::set<int*> members(const zdh::PointerSet<int>& set)
{
    std::set<int*> seen;
    set.any([&seen](int* p) {
        EXPECT_TRUE(seen.insert(p).second) << "a pointer listed twice";
        return false;
    });
    return seen;
}

TEST(PointerSetTest, AnswersLikeAPlainSetThroughRandomAddsAndRemovals)
{
    // Neighbouring addresses, as widgets allocated one after another have;
    // few enough slots that runs meet and wrap around.
    std::vector<int> objects(200);
    std::mt19937 random(7);
    for (size_t limit : {6u, 13u, 40u, 200u}) {
        SCOPED_TRACE(limit);
        zdh::PointerSet<int> set;
        std::set<int*> model;
        std::uniform_int_distribution<size_t> pick(0, limit - 1);
        for (int step = 0; step < 3000; step++) {
            int* p = &objects[pick(random)];
            const bool add = random() % 2;
            if (add)
                ASSERT_EQ(set.insert(p), model.insert(p).second) << step;
            else
                ASSERT_EQ(set.erase(p), model.erase(p) == 1) << step;
            ASSERT_EQ(set.size(), model.size());
            for (size_t i = 0; i < limit; i++)
                ASSERT_EQ(set.contains(&objects[i]), model.count(&objects[i]) == 1) << step << " " << i;
        }
        EXPECT_EQ(members(set), model);
        set.clear();
        EXPECT_EQ(set.size(), 0u);
        EXPECT_FALSE(set.contains(&objects[0]));
        EXPECT_TRUE(members(set).empty());
        EXPECT_TRUE(set.insert(&objects[0]));
        EXPECT_TRUE(set.contains(&objects[0]));
    }
}

TEST(PointerSetTest, NullIsNeverAMember)
{
    zdh::PointerSet<int> set;
    EXPECT_FALSE(set.contains(nullptr));
    EXPECT_FALSE(set.insert(nullptr));
    EXPECT_FALSE(set.erase(nullptr));
    EXPECT_EQ(set.size(), 0u);
}

}  // namespace
