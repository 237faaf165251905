// The .deb built by CPack must carry the same tree as the staged install,
// owned by root, with login and Dispgate set-user-ID root and nothing else
// privileged.
#include <sys/stat.h>

#include <map>
#include <sstream>

#include "device_tree_test_support.h"
#include "dpkg_root_test_support.h"
#include "host_tools_test_support.h"
#include "testkit.h"

namespace {

using delivery::host_program;
using delivery::TempDir;

struct ArchiveEntry {
    std::string permissions;  // "-rwsr-xr-x"
    std::string owner;        // "root/root"
};

// Parses `dpkg-deb -c` lines: permissions, owner/group, size, date, time, path.
std::map<std::string, ArchiveEntry> parse_listing(const std::string& listing)
{
    std::map<std::string, ArchiveEntry> entries;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        ArchiveEntry e;
        std::string size, date, time, path;
        if (!(fields >> e.permissions >> e.owner >> size >> date >> time >> path))
            continue;
        if (path.rfind("./", 0) == 0)
            path.erase(0, 2);
        if (!path.empty() && path.back() == '/')
            path.pop_back();
        entries[path] = e;
    }
    return entries;
}

std::string run_dpkg_deb(const std::string& dpkg_deb, const std::vector<std::string>& args)
{
    tk::SpawnOptions o;
    o.path = dpkg_deb;
    o.argv = {"dpkg-deb"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    tk::RunResult r = tk::run(o, "", 60000);
    EXPECT_TRUE(r.status.exited && r.status.code == 0) << tk::describe(r.status) << r.err;
    return r.out;
}

// This tree's reason not to be packaged (a build without optimisation or
// with sanitizers), or empty.
constexpr const char* refusal = DELIVERY_PACKAGE_REFUSAL;

// One package build serves every check: building it takes seconds.
TEST(DebPackage, CarriesTheDeviceTreeOwnedByRootWithItsModes)
{
    if (*refusal)
        GTEST_SKIP() << "this tree is not packaged: " << refusal;
    auto dpkg_deb = host_program("dpkg-deb");
    if (!dpkg_deb)
        GTEST_SKIP() << "dpkg-deb is not installed";
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::string deb;
    tk::RunResult built = delivery::build_own_package(dir.path(), deb);
    ASSERT_FALSE(deb.empty()) << "cpack: " << tk::describe(built.status) << "\n" << built.out << built.err;

    EXPECT_EQ(run_dpkg_deb(*dpkg_deb, {"-f", deb, "Package"}), DELIVERY_PACKAGE_NAME "\n");
    EXPECT_NE(run_dpkg_deb(*dpkg_deb, {"-f", deb, "Depends"}).find("libpam-modules"), std::string::npos)
        << "the sample PAM service needs the PAM modules";

    auto entries = parse_listing(run_dpkg_deb(*dpkg_deb, {"-c", deb}));
    ASSERT_FALSE(entries.empty());
    for (const auto& expected : delivery::expected_tree()) {
        SCOPED_TRACE(expected.path);
        auto it = entries.find(expected.path);
        ASSERT_NE(it, entries.end()) << "missing from the package";
        EXPECT_EQ(it->second.permissions, delivery::mode_string(expected.mode));
    }
    for (const auto& [path, entry] : entries) {
        SCOPED_TRACE(path);
        EXPECT_EQ(entry.owner, "root/root");
        bool privileged = entry.permissions.find_first_of("sS") != std::string::npos;
        if (privileged) {
            EXPECT_TRUE(path == "bin/login" || path == "usr/bin/Dispgate") << entry.permissions;
        }
        EXPECT_NE(entry.permissions[8], 'w') << "writable by everyone";
    }
}

// The device gets optimised programs only: a tree built without
// optimisation or with sanitizers makes no package and says why.
TEST(DebPackage, IsRefusedForATreeNotFitToShip)
{
    if (!*refusal)
        GTEST_SKIP() << "this tree is fit to package";
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::string deb;
    tk::RunResult built = delivery::build_own_package(dir.path(), deb);
    EXPECT_FALSE(built.status.exited && built.status.code == 0) << tk::describe(built.status);
    EXPECT_TRUE(deb.empty()) << deb;
    EXPECT_NE(delivery::single_spaced(built.err).find(std::string("not packaged: this build tree is ") + refusal),
              std::string::npos)
        << built.out << built.err;
}

}  // namespace
