// The shared-string pool against a plain model: one copy per text, counts
// that add up, pointers it never gave out refused without being read, and
// strings of every size class, through many adds and releases in a mixed
// order (which exercises the index as it grows and closes its gaps).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "string_pool.h"

namespace {

using zdh::StringPool;

TEST(StringPoolTest, OneCopyPerTextAndEveryReferenceCounted)
{
    StringPool pool;
    std::string text = "exec";
    const char* a = pool.add(text.c_str());
    const char* b = pool.add("exec");
    EXPECT_EQ(a, b);
    // The pool makes its own copy, so the caller's string may change or go.
    EXPECT_NE(a, text.c_str());
    EXPECT_EQ(pool.add(a), a);  // a pooled string is itself
    EXPECT_TRUE(pool.ref(a));
    // Two adds by text, one add of the pooled pointer and one ref make four.
    EXPECT_EQ(pool.refs(), 4);
    EXPECT_EQ(pool.size(), 1u);
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(pool.release(a));
    EXPECT_EQ(pool.refs(), 0);
    EXPECT_EQ(pool.size(), 0u);
    // The block is still there, so the slot's header is read and its zero count refuses the
    // pointer.
    EXPECT_FALSE(pool.release(a));  // once too often
    EXPECT_FALSE(pool.ref(a));
    EXPECT_EQ(pool.refs(), 0);
}

TEST(StringPoolTest, PointersItNeverGaveOutAreRefused)
{
    StringPool pool;
    const char* key = pool.add("key12");
    char local[] = "key12";
    EXPECT_FALSE(pool.release(local));
    EXPECT_FALSE(pool.ref(local));
    // This lies in one of the pool's blocks, but 17 bytes into its slot instead of 16, so it is
    // refused.
    EXPECT_FALSE(pool.release(key + 1));  // inside a pooled string
    const char* tail = pool.add(key + 1);  // its characters, pooled on their own
    EXPECT_STREQ(tail, "ey12");
    EXPECT_NE(tail, key + 1);
    EXPECT_EQ(pool.refs(), 2);
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_TRUE(pool.release(tail));
    EXPECT_TRUE(pool.release(key));
    EXPECT_EQ(pool.refs(), 0);
}

TEST(StringPoolTest, StringsOfEverySizeKeepTheirText)
{
    StringPool pool;
    // Header and end mark add 17 bytes: 15 characters fill a 32-byte slot and 16 need the next, 47
    // and 48 do the same at 64, 4079 fill the largest slot, and 4080 get their own block.
    const size_t lengths[] = {0, 1, 15, 16, 47, 48, 111, 4078, 4079, 4080, 10000, 70000};
    std::vector<std::string> texts;
    std::vector<const char*> pooled;
    for (size_t n : lengths) {
        std::string t(n, 'a');
        // The pattern shifts with the length, so text overwritten by a neighbour would show.
        for (size_t i = 0; i < n; i++)
            t[i] = static_cast<char>('a' + (i * 7 + n) % 26);
        texts.push_back(t);
        pooled.push_back(pool.add(t.c_str()));
    }
    for (size_t i = 0; i < texts.size(); i++) {
        // The second add takes each count to two, so below two releases succeed and the third is
        // refused.
        EXPECT_EQ(pooled[i], pool.add(texts[i].c_str())) << lengths[i];
        EXPECT_EQ(texts[i], pooled[i]) << lengths[i];
    }
    for (size_t i = 0; i < texts.size(); i++) {
        EXPECT_TRUE(pool.release(pooled[i])) << lengths[i];
        EXPECT_TRUE(pool.release(pooled[i])) << lengths[i];
        EXPECT_FALSE(pool.release(pooled[i])) << lengths[i];
    }
    EXPECT_EQ(pool.size(), 0u);
    // Freed slots serve again, with the right text.
    for (size_t i = 0; i < texts.size(); i++)
        EXPECT_EQ(texts[i], pool.add(texts[i].c_str())) << lengths[i];
    EXPECT_EQ(pool.size(), texts.size());
}

TEST(StringPoolTest, ManyAddsAndReleasesMatchAPlainModel)
{
    StringPool pool;
    std::map<std::string, std::pair<const char*, long>> model;
    // The fixed seed repeats the same steps on every run.
    std::mt19937 random(7);
    long refs = 0;
    for (int step = 0; step < 200000; step++) {
        std::string text = "s";
        text += std::to_string(random() % 5000);
        // With no extra characters the text fits a 32-byte slot; with 20 or 40 it takes a 64-byte
        // one, so two classes mix.
        text.append(random() % 3 * 20, 'x');
        auto it = model.find(text);
        if (random() % 2 || it == model.end()) {
            const char* p = pool.add(text.c_str());
            ASSERT_STREQ(p, text.c_str());
            if (it == model.end())
                model.emplace(text, std::make_pair(p, 1L));
            else {
                ASSERT_EQ(p, it->second.first);
                it->second.second++;
            }
            refs++;
        } else {
            ASSERT_TRUE(pool.release(it->second.first));
            refs--;
            if (--it->second.second == 0)
                model.erase(it);
        }
        ASSERT_EQ(pool.refs(), refs);
        ASSERT_EQ(pool.size(), model.size());
    }
    // A survivor cut off from its probe run by a badly closed gap would be pooled again here, at
    // another address.
    for (const auto& [text, entry] : model) {
        ASSERT_EQ(pool.add(text.c_str()), entry.first) << text;
        ASSERT_STREQ(entry.first, text.c_str());
    }
}

#ifdef __SANITIZE_ADDRESS__
TEST(StringPoolDeathTest, ReadingAReleasedStringIsCaught)
{
    StringPool pool;
    const char* s = pool.add("window_close");
    ASSERT_TRUE(pool.release(s));
    // The read runs in a child process, and volatile keeps the compiler from dropping it.
    EXPECT_DEATH(
        {
            volatile char c = s[0];
            (void)c;
        },
        "use-after-poison");
}
#endif

}  // namespace
