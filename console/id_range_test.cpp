// Which IDs of the machine the device's user namespace maps onto.
#include "id_range.h"

#include <gtest/gtest.h>

namespace {

TEST(IdRange, FindsRootsSubordinateRange)
{
    struct Case {
        const char* text;
        std::optional<unsigned long> start;
    } cases[] = {
        {"root:100000:65536\n", 100000},
        {"0:200000:131072\n", 200000},
        {"alice:100000:65536\nroot:300000:65536\n", 300000},
        {"root:100000:1000\nroot:500000:65536\n", 500000},  // the first one large enough
        {"root:100000:1000\n", std::nullopt},
        {"rootless:100000:65536\n", std::nullopt},
        {"root:x:65536\nroot:100000\nroot::\n:1:65536\nroot:-5:65536\nroot:7:65536x\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(console::root_subordinate_start(c.text), c.start) << c.text;
}

TEST(IdRange, FindsOtherAccountsInTheRange)
{
    const unsigned long base = console::fixed_id_base;
    struct Case {
        std::string text;
        std::optional<std::string> owner;
    } cases[] = {
        {"alice:100000:65536\n", std::nullopt},
        {"alice:" + std::to_string(base + 65535) + ":1\n", "alice"},
        {"bob:" + std::to_string(base - 10) + ":11\n", "bob"},
        {"bob:" + std::to_string(base - 10) + ":10\n", std::nullopt},
        {"carol:" + std::to_string(base + 65536) + ":65536\n", std::nullopt},
        {"root:" + std::to_string(base) + ":65536\n", std::nullopt},  // root's own
    };
    for (const auto& c : cases)
        EXPECT_EQ(console::other_subordinate_owner(c.text, base), c.owner) << c.text;
}

}  // namespace
