// A block list keeps its elements where they are as it grows, in order
// across the blocks, and can be emptied and filled again.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "block_list.h"

namespace {

TEST(BlockListTest, GrowsWithoutMovingAndKeepsOrderAcrossBlocks)
{
    zdh::BlockList<std::unique_ptr<int>, 4> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    std::vector<const std::unique_ptr<int>*> places;
    for (int i = 0; i < 19; i++) {
        list.push_back(std::make_unique<int>(i));
        places.push_back(&list.back());
    }
    ASSERT_EQ(list.size(), 19u);
    for (int i = 0; i < 19; i++) {
        EXPECT_EQ(&list[i], places[i]) << i;
        EXPECT_EQ(*list[i], i);
    }
    int next = 0;
    for (const auto& p : list)
        EXPECT_EQ(*p, next++);
    EXPECT_EQ(next, 19);
    const auto& view = list;
    EXPECT_EQ(std::count_if(view.begin(), view.end(), [](const auto& p) { return *p % 4 == 3; }), 4);

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    list.push_back(std::make_unique<int>(7));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(*list[0], 7);
}

}  // namespace
