// Live bindings counted per line: a line bound twice is listed twice, a
// line deleted to nothing is no longer listed (though its entry stays),
// and deleting what is not bound changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "live_set.h"

namespace {

using Lines = std::vector<std::string>;

TEST(LiveSetTest, CountsEachLineAndListsOnlyWhatIsBound)
{
    zdh::LiveSet live;
    live.add("0 \"b\" none");
    live.add("0 \"a\" none");
    live.add("0 \"b\" none");
    EXPECT_EQ(live.size(), 3u);
    EXPECT_EQ(live.sorted(), (Lines{"0 \"a\" none", "0 \"b\" none", "0 \"b\" none"}));

    EXPECT_TRUE(live.del("0 \"b\" none"));
    EXPECT_TRUE(live.del("0 \"a\" none"));
    EXPECT_FALSE(live.del("0 \"a\" none"));  // deleted to nothing already
    EXPECT_FALSE(live.del("0 \"c\" none"));  // never bound
    EXPECT_EQ(live.size(), 1u);
    EXPECT_EQ(live.sorted(), (Lines{"0 \"b\" none"}));

    live.add("0 \"a\" none");  // bound again after reaching zero
    EXPECT_EQ(live.sorted(), (Lines{"0 \"a\" none", "0 \"b\" none"}));
    live.clear();
    EXPECT_EQ(live.size(), 0u);
    EXPECT_TRUE(live.sorted().empty());
    EXPECT_FALSE(live.del("0 \"b\" none"));
}

TEST(LiveSetTest, LongLinesThatShareTheirStartStayApart)
{
    // Lines of many lengths that differ only at their ends.
    const std::string start(40, 'k');
    Lines lines;
    for (size_t extra : {0, 1, 7, 8, 9, 60, 61, 300})
        for (char last : {'a', 'b'})
            lines.push_back(start + std::string(extra, 'x') + (extra ? std::string(1, last) : ""));
    lines.push_back("");
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    zdh::LiveSet live;
    for (const std::string& l : lines)
        live.add(l);
    EXPECT_EQ(live.sorted(), lines);
    for (const std::string& l : lines) {
        EXPECT_TRUE(live.del(l)) << l.size();
        EXPECT_FALSE(live.del(l)) << l.size();
    }
    EXPECT_EQ(live.size(), 0u);
}

TEST(LiveSetTest, ThousandsOfLinesFoundAgainAfterTheTableGrows)
{
    zdh::LiveSet live;
    auto line = [](int i) {
        std::string s = "9 \"key";
        s += std::to_string(i);
        s += "\" 0 0 \"exec\" none";
        return s;
    };
    const int n = 20000;
    for (int i = 0; i < n; i++)
        live.add(line(i));
    for (int i = 0; i < n; i += 2)
        ASSERT_TRUE(live.del(line(i))) << i;
    for (int i = 0; i < n; i++)
        ASSERT_EQ(live.del(line(i)), i % 2 == 1) << i;
    EXPECT_EQ(live.size(), 0u);
    live.add(line(n - 1));
    EXPECT_EQ(live.sorted(), (Lines{line(n - 1)}));
}

TEST(LiveSetTest, LinesBoundAgainRoundAfterRoundKeepTheirText)
{
    // Each round deletes every line and binds them again, as a dialog
    // applying does: in the order they were bound, with one line left out
    // and the one left out the round before that back in the middle, or in
    // another order. One line bound among them stays bound throughout.
    Lines lines;
    for (int i = 0; i < 1000; i++)
        lines.push_back("0 \"key" + std::to_string(i) + "\" 4 0 \"exec\" \"" + std::string(i % 50, 'p') + "\"");
    const std::string steady = "1 \"steady\" 0 0 \"exec\" none";
    zdh::LiveSet live;
    for (size_t i = 0; i < lines.size(); i++) {
        live.add(lines[i]);
        if (i == 500)
            live.add(steady);
    }
    std::mt19937 random(3);
    Lines left_out;
    for (int round = 0; round < 10; round++) {
        for (const std::string& l : lines)
            ASSERT_TRUE(live.del(l)) << round << l;
        ASSERT_FALSE(live.del(lines.back())) << round;  // deleted to nothing just now
        if (round % 2) {
            std::shuffle(lines.begin(), lines.end(), random);
        } else {
            if (!left_out.empty())
                lines.insert(lines.begin() + 500, left_out.back());
            left_out.push_back(lines[round * 90]);
            lines.erase(lines.begin() + round * 90);
        }
        for (const std::string& l : lines)
            live.add(l);
        live.add(lines[round]);  // one bound twice
        Lines expected = lines;
        expected.push_back(lines[round]);
        expected.push_back(steady);
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(live.sorted(), expected) << round;
        ASSERT_TRUE(live.del(lines[round]));
        ASSERT_FALSE(live.del(left_out.back())) << round;
    }
}

}  // namespace
