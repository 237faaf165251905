// Owned copies of database records, the growing lookup buffer and the
// out-of-memory exits.
#include "lookup.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "login_test_support.h"
#include "testkit.h"

// Let a failed allocation come back as null under the address sanitizer, as
// it does in the plain build, so the program's own handling is what runs.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {

TEST(Lookups, AccountTooBigForTheFirstBufferIsFoundAndOwned)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        const std::string gecos(5000, 'g');
        ASSERT_TRUE(tk::add_account({"wide", "pw", 4100, 4100, gecos, "/home/wide", "/bin/sh"}));
        PasswdPtr pw = xgetpwnam("wide");
        ASSERT_TRUE(pw);
        // A later lookup reuses the library's buffers; the copy must not change.
        passwd* other = ::getpwnam("root");
        ASSERT_NE(other, nullptr);
        EXPECT_STREQ(pw->pw_name, "wide");
        EXPECT_STREQ(pw->pw_passwd, "x");
        EXPECT_EQ(pw->pw_uid, 4100u);
        EXPECT_EQ(pw->pw_gid, 4100u);
        EXPECT_EQ(pw->pw_gecos, gecos);
        EXPECT_STREQ(pw->pw_dir, "/home/wide");
        EXPECT_STREQ(pw->pw_shell, "/bin/sh");
    });
}

TEST(Lookups, MissingEntriesGiveNoneSilently)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        auto r = login_test::in_child([] {
            if (xgetpwnam("no-such-user") || xgetgrnam("no-such-group") || xgetgrgid(54321))
                std::exit(2);
        });
        EXPECT_TRUE(r.status.exited && r.status.code == 0) << tk::describe(r.status);
        EXPECT_EQ(r.out + r.err, "");
    });
}

TEST(Lookups, GroupsWithAndWithoutMembers)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(tk::add_group("lonely", 4200));
        std::vector<std::string> many;
        for (int i = 0; i < 300; ++i)
            many.push_back("member" + std::to_string(i));
        ASSERT_TRUE(tk::add_group("crowd", 4201, many));

        GroupPtr lonely = xgetgrgid(4200);
        ASSERT_TRUE(lonely);
        EXPECT_STREQ(lonely->gr_name, "lonely");
        ASSERT_NE(lonely->gr_mem, nullptr);
        EXPECT_EQ(lonely->gr_mem[0], nullptr);

        GroupPtr crowd = xgetgrnam("crowd");
        ASSERT_TRUE(crowd);
        EXPECT_EQ(crowd->gr_gid, 4201u);
        size_t n = 0;
        while (crowd->gr_mem[n] != nullptr) {
            EXPECT_EQ(crowd->gr_mem[n], many[n]);
            ++n;
        }
        EXPECT_EQ(n, many.size());
    });
}

TEST(MustAlloc, ZeroBytesIsNoError)
{
    auto r = login_test::in_child([] { std::free(must_alloc(0)); });
    EXPECT_TRUE(r.status.exited && r.status.code == 0) << tk::describe(r.status);
    EXPECT_EQ(r.err, "");
}

// A request no allocator can serve on a 32-bit or a 64-bit machine: more
// than half the address space. The message prints the size as an int, so
// on both it reads -7.
constexpr size_t kUnservableSize = SIZE_MAX - 6;

TEST(MustAlloc, ExhaustedMemoryEndsWithStatus13)
{
    auto r = login_test::in_child([] {
        volatile size_t huge = kUnservableSize;
        std::free(must_alloc(huge));
    });
    EXPECT_TRUE(r.status.exited && r.status.code == 13) << tk::describe(r.status);
    // (The address sanitizer adds a warning line of its own before it.)
    EXPECT_TRUE(r.err.ends_with("malloc(-7) failed\n")) << r.err;
    EXPECT_EQ(r.err.find("malloc(-7) failed"), r.err.rfind("malloc(-7) failed"));
}

TEST(MustAlloc, FailedCxxAllocationEndsTheSameWay)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer ends a failed operator new itself";
#else
    auto r = login_test::in_child([] {
        install_new_handler();
        volatile size_t huge = kUnservableSize;
        static char* volatile sink;
        sink = new char[huge];
        delete[] sink;
    });
    EXPECT_TRUE(r.status.exited && r.status.code == 13) << tk::describe(r.status);
    EXPECT_EQ(r.err, "login: out of memory\n");
#endif
}

TEST(MustAlloc, CopiesText)
{
    HeapChars copy = must_strdup("text with\ttab");
    EXPECT_STREQ(copy.get(), "text with\ttab");
}

}  // namespace
