// Which IDs of the machine the device's user namespace maps onto.
#include "id_range.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testkit.h"

namespace {

// Besides the plain forms, the table covers a name that only begins with "root", which must not
// match, and malformed lines, which must yield no start rather than a partly read number.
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

// The cases sit on the edges of the range. A single ID at base + 65535 is the last one inside; 11
// IDs from base - 10 reach base itself, while 10 stop just short of it; a range from base + 65536
// begins right after the end.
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

// On the machine's account database (here the sandbox's copy of it).
TEST(IdRange, ChoosesRootsRangeOrTheFixedOneAndRefusesOneInUse)
{
    TK_REQUIRE_ROOT();
    const unsigned long base = console::fixed_id_base;
    // `error` is a fragment the message must contain, and the bases count only when `chosen` is
    // true. The second intruder has an ordinary user ID and only its primary group in the range,
    // so it tests the group half of the account check. In the last case user 100100 lies 100 IDs
    // into root's own range from 100000, which shows that this range is searched for accounts as
    // well.
    struct Case {
        const char* what;
        std::string subuid, subgid, passwd, group;
        bool chosen;
        unsigned long uid_base, gid_base;
        const char* error;
    } cases[] = {
        {"nothing given", "", "", "", "", true, base, base, ""},
        {"root's own ranges", "alice:100000:65536\nroot:165536:65536\n", "root:300000:65536\n", "", "", true,
         165536, 300000, ""},
        {"an account in the range", "", "", "intruder:x:" + std::to_string(base + 4000) + ":100::/:/bin/sh\n", "",
         false, 0, 0, "the account intruder"},
        {"an account's group in the range", "", "", "intruder:x:100:" + std::to_string(base) + "::/:/bin/sh\n", "",
         false, 0, 0, "the account intruder"},
        {"a group in the range", "", "", "", "crowd:x:" + std::to_string(base + 65535) + ":\n", false, 0, 0,
         "the group crowd"},
        {"another account's subordinate IDs", "", "alice:" + std::to_string(base - 1) + ":2\n", "", "", false, 0, 0,
         "/etc/subgid gives alice"},
        {"root's range in use", "root:100000:65536\n", "", "user:x:100100:100::/:/bin/sh\n", "", false, 0, 0,
         "the account user"},
    };
    for (const auto& c : cases) {
        // A failed ASSERT returns from this lambda only, so the loop still goes on to the
        // remaining cases.
        tk::in_sandbox([&](tk::Sandbox&) {
            for (const auto& [file, text] : {std::pair{"/etc/subuid", c.subuid}, std::pair{"/etc/subgid", c.subgid}})
                if (text.empty())
                    ::unlink(file);
                else
                    ASSERT_TRUE(tk::write_file(file, text));
            // The lines are added to the accounts already there, so the cases that expect success
            // also need those accounts to lie outside the range.
            ASSERT_TRUE(tk::append_file("/etc/passwd", c.passwd));
            ASSERT_TRUE(tk::append_file("/etc/group", c.group));
            console::IdRange range;
            std::string error;
            // Asserted rather than expected, because the checks that follow depend on which way
            // the choice went.
            ASSERT_EQ(console::choose_id_range(range, error), c.chosen) << c.what << ": " << error;
            if (c.chosen) {
                EXPECT_EQ(range.uid_base, c.uid_base) << c.what;
                EXPECT_EQ(range.gid_base, c.gid_base) << c.what;
            } else {
                EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
            }
        });
    }
}

}  // namespace
