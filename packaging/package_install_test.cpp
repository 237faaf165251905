// The package installs where another package owns /bin/login and the
// manual pages login(1) and login.defs(5), as the distribution's own login
// package does: it diverts them while installed and gives them back when
// removed. The other package here is a stand-in built by the test (a small
// script and two text files); everything is installed into a private root
// with a private package database, inside the sandbox.
#include <filesystem>

#include "device_tree_test_support.h"
#include "dpkg_root_test_support.h"
#include "host_tools_test_support.h"
#include "testkit.h"

namespace {

using delivery::DpkgRoot;
using delivery::host_program;
using delivery::TempDir;

const std::string kStandInLogin = "#!/bin/sh\necho 'stand-in login program'\n";
const std::string kStandInPage1 = "stand-in manual page login(1)\n";
const std::string kStandInPage5 = "stand-in manual page login.defs(5)\n";

// The paths the stand-in owns, its content there and where a diversion puts it.
struct Owned {
    std::string path;
    const std::string& content;
    std::string diverted_to;
};
const Owned kOwned[] = {
    {"/bin/login", kStandInLogin, "/bin/login.distrib"},
    {"/usr/share/man/man1/login.1.gz", kStandInPage1, "/usr/share/man/man1/login.distrib.1.gz"},
    {"/usr/share/man/man5/login.defs.5.gz", kStandInPage5, "/usr/share/man/man5/login.defs.distrib.5.gz"},
};

// An essential package, like the distribution's login package.
bool build_stand_in(const std::string& work, std::string& deb, std::string& error)
{
    std::string tree = work + "/stand-in";
    const std::string control =
        "Package: stand-in-login\nVersion: 1\nArchitecture: all\nEssential: yes\n"
        "Maintainer: Device console team <console-team@device.example>\n"
        "Description: stand-in owner of /bin/login and its manual pages\n";
    bool laid_out = tk::make_dirs(tree + "/DEBIAN") && tk::write_file(tree + "/DEBIAN/control", control);
    for (const auto& owned : kOwned) {
        std::string file = tree + owned.path;
        laid_out = laid_out && tk::make_dirs(file.substr(0, file.rfind('/'))) &&
                   tk::write_file(file, owned.content, owned.path == "/bin/login" ? 0755 : 0644);
    }
    if (!laid_out) {
        error = "could not lay out the stand-in package";
        return false;
    }
    deb = work + "/stand-in-login_1_all.deb";
    return delivery::build_deb(tree, deb, error);
}

bool is_elf(const std::string& path)
{
    auto content = tk::read_file(path);
    return content && content->rfind("\x7f" "ELF", 0) == 0;
}

std::string describe(const tk::RunResult& r)
{
    return tk::describe(r.status) + "\n" + r.out + r.err;
}

enum class Removal { remove, purge };

void PrintTo(Removal how, std::ostream* os)
{
    *os << (how == Removal::remove ? "--remove" : "--purge");
}

class PackageInstall : public ::testing::TestWithParam<Removal> {};

TEST_P(PackageInstall, DivertsTheFilesOfAnotherOwnerAndGivesThemBack)
{
    TK_REQUIRE_ROOT();
    if (*DELIVERY_PACKAGE_REFUSAL)
        GTEST_SKIP() << "this tree is not packaged: " << DELIVERY_PACKAGE_REFUSAL;
    if (!host_program("dpkg") || !host_program("dpkg-deb") || !host_program("dpkg-divert"))
        GTEST_SKIP() << "dpkg is not installed";
    const Removal removal = GetParam();
    tk::SandboxOptions options;
    options.timeout_seconds = 280;
    tk::in_sandbox(
        [removal](tk::Sandbox&) {
            TempDir work;
            ASSERT_FALSE(work.path().empty());
            std::string ours;
            tk::RunResult built = delivery::build_own_package(work.path(), ours);
            ASSERT_FALSE(ours.empty()) << "cpack: " << describe(built);
            std::string error;
            std::string stand_in;
            ASSERT_TRUE(build_stand_in(work.path(), stand_in, error)) << error;
            ASSERT_TRUE(delivery::seal_machine_packages(error)) << error;
            DpkgRoot root;
            ASSERT_TRUE(tk::make_dirs(work.path() + "/root"));
            ASSERT_TRUE(root.create(work.path() + "/root", error)) << error;

            tk::RunResult r = root.dpkg({"--install", stand_in});
            ASSERT_TRUE(r.status.exited && r.status.code == 0) << describe(r);
            // The private database knows no library packages: only the
            // dependency check is waived, never a file conflict.
            r = root.dpkg({"--force-depends", "--install", ours});
            ASSERT_TRUE(r.status.exited && r.status.code == 0) << describe(r);

            const std::vector<std::string> diverted = {
                "diversion of /bin/login to /bin/login.distrib by consolelayer",
                "diversion of /usr/share/man/man1/login.1.gz to /usr/share/man/man1/login.distrib.1.gz by "
                "consolelayer",
                "diversion of /usr/share/man/man5/login.defs.5.gz to "
                "/usr/share/man/man5/login.defs.distrib.5.gz by consolelayer",
            };
            auto check_installed = [&](const char* when) {
                SCOPED_TRACE(when);
                EXPECT_EQ(root.diversions(), diverted);
                EXPECT_TRUE(is_elf(root.path("/bin/login"))) << "not our login program";
                for (const auto& owned : kOwned) {
                    EXPECT_EQ(tk::read_file(root.path(owned.diverted_to)), owned.content) << owned.path;
                    EXPECT_NE(tk::read_file(root.path(owned.path)), owned.content) << owned.path;
                }
                tk::RunResult owner = root.dpkg({"--search", "/bin/login"});
                EXPECT_NE(owner.out.find("diversion by consolelayer from: /bin/login"), std::string::npos)
                    << describe(owner);
            };
            check_installed("installed");

            // Installing the package again (an upgrade) keeps the diversions.
            r = root.dpkg({"--force-depends", "--install", ours});
            ASSERT_TRUE(r.status.exited && r.status.code == 0) << describe(r);
            check_installed("installed again");

            r = root.dpkg({removal == Removal::remove ? "--remove" : "--purge", "consolelayer"});
            ASSERT_TRUE(r.status.exited && r.status.code == 0) << describe(r);
            EXPECT_EQ(root.diversions(), std::vector<std::string>{});
            for (const auto& owned : kOwned) {
                EXPECT_EQ(tk::read_file(root.path(owned.path)), owned.content) << owned.path;
                EXPECT_FALSE(std::filesystem::exists(root.path(owned.diverted_to))) << owned.diverted_to;
            }
            tk::RunResult owner = root.dpkg({"--search", "/bin/login"});
            EXPECT_EQ(owner.out, "stand-in-login: /bin/login\n") << describe(owner);
            // Nothing of ours is left in the root but the stand-in's files.
            for (const auto& entry : delivery::expected_tree()) {
                if (entry.path != "bin/login" && entry.path.rfind("usr/share/man/man1/login.", 0) != 0 &&
                    entry.path.rfind("usr/share/man/man5/login.defs.", 0) != 0) {
                    EXPECT_FALSE(std::filesystem::exists(root.path("/" + entry.path))) << entry.path;
                }
            }
        },
        options);
}

INSTANTIATE_TEST_SUITE_P(Removal, PackageInstall, ::testing::Values(Removal::remove, Removal::purge),
                         [](const auto& info) { return info.param == Removal::remove ? "Remove" : "Purge"; });

}  // namespace
