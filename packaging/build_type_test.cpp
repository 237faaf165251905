// What the build type means for delivery: a tree configured without one is
// optimised (RelWithDebInfo) in its cache, where the install and package
// steps read it, and a tree built without optimisation is not packaged.
// Each case configures the source tree afresh in a temporary directory;
// nothing is built.
#include <fstream>
#include <sstream>

#include "host_tools_test_support.h"
#include "testkit.h"

namespace {

using delivery::TempDir;

// Configures the source tree into `dir` with the extra arguments, as this
// tree was configured (same generator and toolchain), without tests or
// benchmarks.
::testing::AssertionResult configure(const std::string& dir, const std::vector<std::string>& args)
{
    tk::SpawnOptions o;
    o.path = DELIVERY_CMAKE_COMMAND;
    o.argv = {"cmake", "-S", DELIVERY_SOURCE_DIR, "-B", dir, "-G", DELIVERY_CMAKE_GENERATOR,
              "-DBUILD_TESTING=OFF", "-DBUILD_BENCHMARKS=OFF"};
    if (*DELIVERY_TOOLCHAIN_FILE)
        o.argv.push_back("-DCMAKE_TOOLCHAIN_FILE=" DELIVERY_TOOLCHAIN_FILE);
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    tk::RunResult r = tk::run(o, "", 180000);
    if (!r.status.exited || r.status.code != 0)
        return ::testing::AssertionFailure() << "cmake: " << tk::describe(r.status) << "\n" << r.out << r.err;
    return ::testing::AssertionSuccess();
}

// The value of a cache entry ("NAME:TYPE=VALUE" lines), or "(absent)".
std::string cache_entry(const std::string& dir, const std::string& name)
{
    std::ifstream cache(dir + "/CMakeCache.txt");
    for (std::string line; std::getline(cache, line);) {
        if (line.rfind(name + ":", 0) != 0)
            continue;
        size_t eq = line.find('=');
        return eq == std::string::npos ? std::string() : line.substr(eq + 1);
    }
    return "(absent)";
}

TEST(BuildType, OptimisedByDefaultAndOnlyOptimisedTreesArePackaged)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string tree = dir.path() + "/tree";

    // No type given, then an empty one: the cache holds the default.
    ASSERT_TRUE(configure(tree, {}));
    EXPECT_EQ(cache_entry(tree, "CMAKE_BUILD_TYPE"), "RelWithDebInfo");
    ASSERT_TRUE(configure(tree, {"-DCMAKE_BUILD_TYPE="}));
    EXPECT_EQ(cache_entry(tree, "CMAKE_BUILD_TYPE"), "RelWithDebInfo");
    // A type given is kept.
    ASSERT_TRUE(configure(tree, {"-DCMAKE_BUILD_TYPE=Release"}));
    EXPECT_EQ(cache_entry(tree, "CMAKE_BUILD_TYPE"), "Release");

    // A debug tree: cpack stops before it installs or packs anything.
    ASSERT_TRUE(configure(tree, {"-DCMAKE_BUILD_TYPE=Debug"}));
    tk::SpawnOptions o;
    o.path = DELIVERY_CPACK_COMMAND;
    o.argv = {"cpack", "--config", tree + "/CPackConfig.cmake", "-B", dir.path() + "/out"};
    tk::RunResult packed = tk::run(o, "", 120000);
    EXPECT_FALSE(packed.status.exited && packed.status.code == 0) << tk::describe(packed.status);
    EXPECT_NE(delivery::single_spaced(packed.err)
                  .find("not packaged: this build tree is built without optimisation (build type Debug)"),
              std::string::npos)
        << packed.out << packed.err;
}

}  // namespace
