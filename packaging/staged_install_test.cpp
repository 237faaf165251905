// `cmake --install` into a staging directory must give the device tree:
// every file in place with root as owner and the right modes, set-user-ID
// root exactly for login and Dispgate, manual pages that render and units
// that systemd accepts.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "device_tree_test_support.h"
#include "host_tools_test_support.h"
#include "testkit.h"

namespace {

using delivery::expected_tree;
using delivery::host_program;
using delivery::TempDir;

enum class Staging { prefix, destdir };

void PrintTo(Staging how, std::ostream* os)
{
    *os << (how == Staging::prefix ? "--prefix" : "DESTDIR");
}

// Installs the build tree under `root`, either as the install prefix or as
// DESTDIR below the prefix "/". This is what `cmake --install` runs; it is
// run directly so that an install rule with an absolute destination fails
// here instead of writing into the machine's own tree.
::testing::AssertionResult stage(const std::string& root, Staging how)
{
    tk::SpawnOptions o;
    o.path = DELIVERY_CMAKE_COMMAND;
    o.argv = {"cmake", "-DCMAKE_INSTALL_PREFIX=" + (how == Staging::prefix ? root : std::string("/")),
              "-DCMAKE_ERROR_ON_ABSOLUTE_INSTALL_DESTINATION=ON", "-P", DELIVERY_BUILD_DIR "/cmake_install.cmake"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("DESTDIR=", 0) != 0)
            env.emplace_back(*e);
    if (how == Staging::destdir)
        env.push_back("DESTDIR=" + root);
    o.env = env;
    tk::RunResult r = tk::run(o, "", 120000);
    if (!r.status.exited || r.status.code != 0)
        return ::testing::AssertionFailure() << "install: " << tk::describe(r.status) << "\n" << r.out << r.err;
    return ::testing::AssertionSuccess();
}

class StagedTree : public ::testing::TestWithParam<Staging> {};

TEST_P(StagedTree, HoldsEveryFileWithRootAsOwnerAndItsMode)
{
    TempDir root;
    ASSERT_FALSE(root.path().empty());
    ASSERT_TRUE(stage(root.path(), GetParam()));
    bool as_root = ::geteuid() == 0;

    for (const auto& entry : expected_tree()) {
        SCOPED_TRACE(entry.path);
        struct stat st {};
        ASSERT_EQ(::lstat((root.path() + "/" + entry.path).c_str(), &st), 0) << "missing";
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, entry.mode)
            << delivery::mode_string(st.st_mode & 07777) << " instead of " << delivery::mode_string(entry.mode);
        if (as_root) {
            EXPECT_EQ(st.st_uid, 0u);
            EXPECT_EQ(st.st_gid, 0u);
        }
    }
}

TEST_P(StagedTree, GrantsPrivilegeOnlyToTheSetUserIdPrograms)
{
    TempDir root;
    ASSERT_FALSE(root.path().empty());
    ASSERT_TRUE(stage(root.path(), GetParam()));

    std::set<std::string> privileged;
    for (const auto& entry : expected_tree())
        if (entry.mode & (S_ISUID | S_ISGID))
            privileged.insert(entry.path);

    namespace fs = std::filesystem;
    for (const auto& item : fs::recursive_directory_iterator(root.path())) {
        std::string rel = fs::relative(item.path(), root.path()).string();
        struct stat st {};
        ASSERT_EQ(::lstat(item.path().c_str(), &st), 0) << rel;
        if (S_ISLNK(st.st_mode))
            continue;
        EXPECT_FALSE(st.st_mode & S_IWOTH) << rel << " is writable by everyone";
        if (st.st_mode & (S_ISUID | S_ISGID)) {
            EXPECT_TRUE(privileged.count(rel)) << rel << " is set-user-ID or set-group-ID";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Staging, StagedTree, ::testing::Values(Staging::prefix, Staging::destdir),
                         [](const auto& info) { return info.param == Staging::prefix ? "Prefix" : "Destdir"; });

TEST(StagedManualPages, RenderWithoutWarnings)
{
    auto man = host_program("man");
    if (!man || !host_program("groff"))
        GTEST_SKIP() << "man or groff is not installed";
    TempDir root;
    ASSERT_FALSE(root.path().empty());
    ASSERT_TRUE(stage(root.path(), Staging::prefix));

    struct Page {
        std::string file;
        std::string title;
    };
    const Page pages[] = {
        {"man1/login.1.gz", "LOGIN(1)"},           {"man1/Dispgate.1.gz", "DISPGATE(1)"},
        {"man5/login.defs.5.gz", "LOGIN.DEFS(5)"}, {"man8/termline.8.gz", "TERMLINE(8)"},
        {"man8/linkscribe.8.gz", "LINKSCRIBE(8)"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.file);
        tk::SpawnOptions o;
        o.path = *man;
        o.argv = {"man", "--warnings", "-E", "UTF-8", "-P", "cat", "-l",
                  root.path() + "/usr/share/man/" + page.file};
        o.env = std::vector<std::string>{"PATH=/usr/local/bin:/usr/bin:/bin", "MANWIDTH=80", "LANG=C.UTF-8"};
        tk::RunResult r = tk::run(o, "", 60000);
        EXPECT_TRUE(r.status.exited && r.status.code == 0) << tk::describe(r.status) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find(page.title), std::string::npos) << r.out.substr(0, 200);
        EXPECT_NE(r.out.find("NAME"), std::string::npos);
    }
}

TEST(StagedUnits, PassSystemdVerify)
{
    auto analyze = host_program("systemd-analyze");
    if (!analyze)
        GTEST_SKIP() << "systemd-analyze is not installed";
    TempDir root;
    ASSERT_FALSE(root.path().empty());
    ASSERT_TRUE(stage(root.path(), Staging::prefix));

    // The units are checked against the staged tree (the programs they run
    // must be there); units of the host's own system are not part of it.
    tk::SpawnOptions o;
    o.path = *analyze;
    o.argv = {"systemd-analyze", "verify", "--man=no", "--recursive-errors=no", "--root=" + root.path(),
              "termline@ttyS0.service", "termline@tty1.service",
              root.path() + "/lib/systemd/system/linkscribe.service"};
    tk::RunResult r = tk::run(o, "", 60000);
    EXPECT_TRUE(r.status.exited && r.status.code == 0) << tk::describe(r.status) << "\n" << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace
