// The package installs where another package owns the login program and the
// manual pages login(1) and login.defs(5), as the distribution's own login
// package does: it diverts them while installed and gives them back when
// removed. Older releases ship that program as /bin/login, newer ones as
// /usr/bin/login; where /bin is a link to usr/bin both names are one file,
// which dpkg still treats as two paths. Through every step exactly one login
// program answers to each name: ours while the package is installed, the
// other package's once it is gone.
//
// The other package here is a stand-in built by the test (a small script and
// two text files); everything is installed with the machine's dpkg into a
// private root with a private package database, inside the sandbox.
#include <filesystem>
#include <functional>

#include "device_tree_test_support.h"
#include "dpkg_root_test_support.h"
#include "host_tools_test_support.h"
#include "testkit.h"

namespace {

using delivery::DpkgRoot;
using delivery::host_program;
using delivery::TempDir;
using delivery::UsrLayout;

const std::string kStandInPage1 = "stand-in manual page login(1)\n";
const std::string kStandInPage5 = "stand-in manual page login.defs(5)\n";

// The program's two names and where a diversion keeps the other package's
// program of that name.
struct ProgramName {
    std::string path;
    std::string diverted_to;
};
const ProgramName kProgramNames[] = {
    {"/bin/login", "/bin/login.distrib"},
    {"/usr/bin/login", "/usr/bin/login.usr.distrib"},
};

struct ManualPage {
    std::string path;
    const std::string& content;
    std::string diverted_to;
};
const ManualPage kManualPages[] = {
    {"/usr/share/man/man1/login.1.gz", kStandInPage1, "/usr/share/man/man1/login.distrib.1.gz"},
    {"/usr/share/man/man5/login.defs.5.gz", kStandInPage5, "/usr/share/man/man5/login.defs.distrib.5.gz"},
};

const std::vector<std::string> kDiversions = {
    "diversion of /bin/login to /bin/login.distrib by consolelayer",
    "diversion of /usr/bin/login to /usr/bin/login.usr.distrib by consolelayer",
    "diversion of /usr/share/man/man1/login.1.gz to /usr/share/man/man1/login.distrib.1.gz by consolelayer",
    "diversion of /usr/share/man/man5/login.defs.5.gz to /usr/share/man/man5/login.defs.distrib.5.gz by "
    "consolelayer",
};

// The stand-in owner: an essential package like the distribution's login
// package, shipping its program as `program` (one of the two names).
struct StandIn {
    std::string version;
    std::string program;
    std::string script() const { return "#!/bin/sh\necho 'stand-in login program, release " + version + "'\n"; }
};

bool build_stand_in(const std::string& work, const StandIn& stand_in, std::string& deb, std::string& error)
{
    std::string tree = work + "/stand-in-" + stand_in.version;
    const std::string control = "Package: stand-in-login\nVersion: " + stand_in.version +
                                "\nArchitecture: all\nEssential: yes\n"
                                "Maintainer: Device console team <console-team@device.example>\n"
                                "Description: stand-in owner of the login program and its manual pages\n";
    std::vector<std::pair<std::string, std::string>> files = {{stand_in.program, stand_in.script()}};
    for (const auto& page : kManualPages)
        files.emplace_back(page.path, page.content);
    bool laid_out = tk::make_dirs(tree + "/DEBIAN") && tk::write_file(tree + "/DEBIAN/control", control);
    for (const auto& [path, content] : files) {
        std::string file = tree + path;
        laid_out = laid_out && tk::make_dirs(file.substr(0, file.rfind('/'))) &&
                   tk::write_file(file, content, path == stand_in.program ? 0755 : 0644);
    }
    if (!laid_out) {
        error = "could not lay out the stand-in package";
        return false;
    }
    deb = tree + ".deb";
    return delivery::build_deb(tree, deb, error);
}

// The maintainer scripts of version 1.0, which diverted /bin/login alone.
const char kPreviousVersion[] = "1.0";
const std::string kPreviousPreinst = R"(#!/bin/sh
set -e

divert() {
    dpkg-divert --package consolelayer --rename --divert "$2" --add "$1"
}

case "$1" in
install|upgrade)
    divert /bin/login /bin/login.distrib
    divert /usr/share/man/man1/login.1.gz /usr/share/man/man1/login.distrib.1.gz
    divert /usr/share/man/man5/login.defs.5.gz /usr/share/man/man5/login.defs.distrib.5.gz
    ;;
esac

exit 0
)";
const std::string kPreviousPostrm = R"(#!/bin/sh
set -e

undivert() {
    dpkg-divert --package consolelayer --rename --divert "$2" --remove "$1"
}

case "$1" in
remove|abort-install|disappear)
    undivert /bin/login /bin/login.distrib
    undivert /usr/share/man/man1/login.1.gz /usr/share/man/man1/login.distrib.1.gz
    undivert /usr/share/man/man5/login.defs.5.gz /usr/share/man/man5/login.defs.distrib.5.gz
    ;;
esac

exit 0
)";

// Our package as version 1.0 was: the same files, that version's scripts.
// Without the file `left_out` (a path inside the package), when given.
bool build_previous_version(const std::string& work, const std::string& ours, const std::string& left_out,
                            std::string& deb, std::string& error)
{
    auto dpkg_deb = host_program("dpkg-deb");
    if (!dpkg_deb) {
        error = "dpkg-deb is not installed";
        return false;
    }
    std::string tree = work + "/previous";
    tk::SpawnOptions o;
    o.path = *dpkg_deb;
    o.argv = {"dpkg-deb", "--raw-extract", ours, tree};
    tk::RunResult r = tk::run(o, "", 60000);
    if (!r.status.exited || r.status.code != 0) {
        error = "dpkg-deb --raw-extract: " + tk::describe(r.status) + r.err;
        return false;
    }
    auto control = tk::read_file(tree + "/DEBIAN/control");
    size_t version = control ? control->find("\nVersion: ") : std::string::npos;
    if (version == std::string::npos) {
        error = "no version in the package's control file";
        return false;
    }
    version += 10;
    control->replace(version, control->find('\n', version) - version, kPreviousVersion);
    bool rewritten = tk::write_file(tree + "/DEBIAN/control", *control) &&
                     tk::write_file(tree + "/DEBIAN/preinst", kPreviousPreinst, 0755) &&
                     tk::write_file(tree + "/DEBIAN/postrm", kPreviousPostrm, 0755);
    if (!left_out.empty()) {
        std::error_code ignored;
        std::filesystem::remove(tree + "/DEBIAN/md5sums", ignored);
        rewritten = rewritten && std::filesystem::remove(tree + left_out, ignored);
    }
    if (!rewritten) {
        error = "could not rewrite the package as version " + std::string(kPreviousVersion);
        return false;
    }
    deb = work + "/previous.deb";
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

bool succeeded(const tk::RunResult& r)
{
    return r.status.exited && r.status.code == 0;
}

// Runs the test body in the sandbox with our package built and a private
// root laid out, unless this tree is not packaged or dpkg is missing.
void with_package_and_root(UsrLayout layout,
                           const std::function<void(const std::string& work, const std::string& ours,
                                                    DpkgRoot& root)>& body)
{
    if (*DELIVERY_PACKAGE_REFUSAL)
        GTEST_SKIP() << "this tree is not packaged: " << DELIVERY_PACKAGE_REFUSAL;
    for (const char* tool : {"dpkg", "dpkg-deb", "dpkg-divert", "dpkg-query"})
        if (!host_program(tool))
            GTEST_SKIP() << tool << " is not installed";
    tk::SandboxOptions options;
    options.timeout_seconds = 280;
    tk::in_sandbox(
        [&](tk::Sandbox&) {
            TempDir work;
            ASSERT_FALSE(work.path().empty());
            std::string ours;
            tk::RunResult built = delivery::build_own_package(work.path(), ours);
            ASSERT_FALSE(ours.empty()) << "cpack: " << describe(built);
            std::string error;
            ASSERT_TRUE(delivery::seal_machine_packages(error)) << error;
            DpkgRoot root;
            ASSERT_TRUE(tk::make_dirs(work.path() + "/root"));
            ASSERT_TRUE(root.create(work.path() + "/root", layout, error)) << error;
            body(work.path(), ours, root);
        },
        options);
}

// The private database knows no library packages: only the dependency check
// is waived, never a file conflict.
tk::RunResult install(const DpkgRoot& root, const std::string& deb)
{
    return root.dpkg({"--force-depends", "--install", deb});
}

// What the root holds while our package is installed over the stand-in.
void expect_installed(const DpkgRoot& root, UsrLayout layout, const StandIn& stand_in)
{
    EXPECT_EQ(root.diversions(), kDiversions);
    // Our program answers to both names where they are one file.
    EXPECT_TRUE(is_elf(root.path("/bin/login"))) << "/bin/login: not our login program";
    if (layout == UsrLayout::merged)
        EXPECT_TRUE(is_elf(root.path("/usr/bin/login"))) << "/usr/bin/login: not our login program";
    else
        EXPECT_FALSE(std::filesystem::exists(root.path("/usr/bin/login")));
    // The stand-in's program is kept once, in the place of the name it ships.
    for (const auto& name : kProgramNames) {
        if (name.path == stand_in.program)
            EXPECT_EQ(tk::read_file(root.path(name.diverted_to)), stand_in.script()) << name.diverted_to;
        else
            EXPECT_FALSE(std::filesystem::exists(root.path(name.diverted_to))) << name.diverted_to;
    }
    for (const auto& page : kManualPages) {
        EXPECT_EQ(tk::read_file(root.path(page.diverted_to)), page.content) << page.path;
        EXPECT_NE(tk::read_file(root.path(page.path)), page.content) << page.path;
    }
    tk::RunResult owner = root.dpkg({"--search", stand_in.program});
    EXPECT_NE(owner.out.find("diversion by consolelayer from: " + stand_in.program), std::string::npos)
        << describe(owner);
    // Every file of both packages is where the database says, as it was
    // unpacked.
    tk::RunResult verified = root.dpkg({"--verify"});
    EXPECT_TRUE(succeeded(verified) && verified.out.empty()) << describe(verified);
}

// What the root holds once our package is gone again.
void expect_given_back(const DpkgRoot& root, UsrLayout layout, const StandIn& stand_in)
{
    EXPECT_EQ(root.diversions(), std::vector<std::string>{});
    for (const auto& name : kProgramNames) {
        if (name.path == stand_in.program || layout == UsrLayout::merged)
            EXPECT_EQ(tk::read_file(root.path(name.path)), stand_in.script()) << name.path;
        else
            EXPECT_FALSE(std::filesystem::exists(root.path(name.path))) << name.path;
        EXPECT_FALSE(std::filesystem::exists(root.path(name.diverted_to))) << name.diverted_to;
    }
    for (const auto& page : kManualPages) {
        EXPECT_EQ(tk::read_file(root.path(page.path)), page.content) << page.path;
        EXPECT_FALSE(std::filesystem::exists(root.path(page.diverted_to))) << page.diverted_to;
    }
    tk::RunResult owner = root.dpkg({"--search", stand_in.program});
    EXPECT_EQ(owner.out, "stand-in-login: " + stand_in.program + "\n") << describe(owner);
    tk::RunResult verified = root.dpkg({"--verify"});
    EXPECT_TRUE(succeeded(verified) && verified.out.empty()) << describe(verified);
    // Nothing of ours is left in the root but the stand-in's files.
    for (const auto& entry : delivery::expected_tree()) {
        if (entry.path != "bin/login" && entry.path.rfind("usr/share/man/man1/login.", 0) != 0 &&
            entry.path.rfind("usr/share/man/man5/login.defs.", 0) != 0) {
            EXPECT_FALSE(std::filesystem::exists(root.path("/" + entry.path))) << entry.path;
        }
    }
}

enum class Removal { remove, purge };

struct InstallCase {
    const char* name;
    UsrLayout layout;
    // Where the stand-in ships its program, and where its next release,
    // installed while ours is, ships it (a newer release of the
    // distribution moves it to /usr/bin).
    std::string program;
    std::string program_next;
    // Whether version 1.0 of our package was installed first.
    bool upgrade_from_previous;
    Removal removal;
};

void PrintTo(const InstallCase& c, std::ostream* os)
{
    *os << c.name;
}

const InstallCase kInstallCases[] = {
    {"SplitUsr", UsrLayout::split, "/bin/login", "/bin/login", false, Removal::remove},
    {"SplitUsrFromPrevious", UsrLayout::split, "/bin/login", "/bin/login", true, Removal::purge},
    {"MergedUsrOwnerInBin", UsrLayout::merged, "/bin/login", "/bin/login", false, Removal::purge},
    {"MergedUsrOwnerInBinFromPrevious", UsrLayout::merged, "/bin/login", "/bin/login", true, Removal::remove},
    {"MergedUsrOwnerInUsrBin", UsrLayout::merged, "/usr/bin/login", "/usr/bin/login", false, Removal::remove},
    {"MergedUsrOwnerInUsrBinFromPrevious", UsrLayout::merged, "/usr/bin/login", "/usr/bin/login", true,
     Removal::purge},
    {"MergedUsrOwnerMovesToUsrBin", UsrLayout::merged, "/bin/login", "/usr/bin/login", false, Removal::purge},
};

class PackageInstall : public ::testing::TestWithParam<InstallCase> {};

TEST_P(PackageInstall, KeepsExactlyOneLoginProgramAndGivesTheOtherOwnersFilesBack)
{
    TK_REQUIRE_ROOT();
    const InstallCase c = GetParam();
    with_package_and_root(c.layout, [&c](const std::string& work, const std::string& ours, DpkgRoot& root) {
        const StandIn first{"1", c.program};
        const StandIn next{"2", c.program_next};
        std::string error;
        std::string first_deb;
        std::string next_deb;
        ASSERT_TRUE(build_stand_in(work, first, first_deb, error)) << error;
        ASSERT_TRUE(build_stand_in(work, next, next_deb, error)) << error;

        tk::RunResult r = root.dpkg({"--install", first_deb});
        ASSERT_TRUE(succeeded(r)) << describe(r);
        if (c.upgrade_from_previous) {
            std::string previous;
            ASSERT_TRUE(build_previous_version(work, ours, "", previous, error)) << error;
            r = install(root, previous);
            ASSERT_TRUE(succeeded(r)) << describe(r);
        }
        r = install(root, ours);
        ASSERT_TRUE(succeeded(r)) << describe(r);
        {
            SCOPED_TRACE("installed");
            expect_installed(root, c.layout, first);
        }

        // The other package's next release leaves ours in place.
        r = root.dpkg({"--install", next_deb});
        ASSERT_TRUE(succeeded(r)) << describe(r);
        {
            SCOPED_TRACE("the other package upgraded");
            expect_installed(root, c.layout, next);
        }
        r = install(root, ours);
        ASSERT_TRUE(succeeded(r)) << describe(r);
        {
            SCOPED_TRACE("installed again");
            expect_installed(root, c.layout, next);
        }

        r = root.dpkg({c.removal == Removal::remove ? "--remove" : "--purge", "consolelayer"});
        ASSERT_TRUE(succeeded(r)) << describe(r);
        {
            SCOPED_TRACE(c.removal == Removal::remove ? "removed" : "purged");
            expect_given_back(root, c.layout, next);
        }

        r = install(root, ours);
        ASSERT_TRUE(succeeded(r)) << describe(r);
        SCOPED_TRACE("installed after the removal");
        expect_installed(root, c.layout, next);
    });
}

INSTANTIATE_TEST_SUITE_P(Layout, PackageInstall, ::testing::ValuesIn(kInstallCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An upgrade from version 1.0 that fails while unpacking leaves that
// version as it was: its one diversion of the program, and the other
// package's program where that version put it.
struct AbandonedCase {
    const char* name;
    UsrLayout layout;
    std::string program;
};

void PrintTo(const AbandonedCase& c, std::ostream* os)
{
    *os << c.name;
}

const AbandonedCase kAbandonedCases[] = {
    {"SplitUsr", UsrLayout::split, "/bin/login"},
    {"MergedUsrOwnerInBin", UsrLayout::merged, "/bin/login"},
    {"MergedUsrOwnerInUsrBin", UsrLayout::merged, "/usr/bin/login"},
};

class AbandonedUpgrade : public ::testing::TestWithParam<AbandonedCase> {};

TEST_P(AbandonedUpgrade, LeavesThePreviousVersionsDiversionsAsTheyWere)
{
    TK_REQUIRE_ROOT();
    const AbandonedCase c = GetParam();
    with_package_and_root(c.layout, [&c](const std::string& work, const std::string& ours, DpkgRoot& root) {
        const StandIn stand_in{"1", c.program};
        std::string error;
        std::string stand_in_deb;
        ASSERT_TRUE(build_stand_in(work, stand_in, stand_in_deb, error)) << error;
        // Version 1.0 lacks one of our files, which a third package holds:
        // unpacking ours then fails on that file after preinst has run.
        const std::string contested = "/usr/share/lintian/overrides/consolelayer";
        std::string previous;
        ASSERT_TRUE(build_previous_version(work, ours, contested, previous, error)) << error;
        std::string holder = work + "/holder";
        ASSERT_TRUE(tk::make_dirs(holder + "/DEBIAN") && tk::make_dirs(holder + "/usr/share/lintian/overrides"));
        ASSERT_TRUE(tk::write_file(holder + "/DEBIAN/control",
                                   "Package: contested-file-holder\nVersion: 1\nArchitecture: all\n"
                                   "Maintainer: Device console team <console-team@device.example>\n"
                                   "Description: holder of a path the package ships\n"));
        ASSERT_TRUE(tk::write_file(holder + contested, "held\n"));
        ASSERT_TRUE(delivery::build_deb(holder, holder + ".deb", error)) << error;

        for (const std::string& deb : {stand_in_deb, holder + ".deb", previous}) {
            tk::RunResult r = install(root, deb);
            ASSERT_TRUE(succeeded(r)) << describe(r);
        }
        const std::vector<std::string> before = root.diversions();
        const auto program_before = tk::read_file(root.path("/bin/login"));
        const auto kept_before = tk::read_file(root.path("/bin/login.distrib"));
        ASSERT_TRUE(is_elf(root.path("/bin/login")));
        ASSERT_EQ(kept_before, stand_in.script());

        tk::RunResult r = install(root, ours);
        ASSERT_FALSE(succeeded(r)) << describe(r);
        ASSERT_NE(delivery::single_spaced(r.err).find("trying to overwrite '" + contested + "'"), std::string::npos)
            << describe(r);
        EXPECT_EQ(root.diversions(), before);
        EXPECT_EQ(tk::read_file(root.path("/bin/login")), program_before);
        EXPECT_EQ(tk::read_file(root.path("/bin/login.distrib")), kept_before);
        EXPECT_FALSE(std::filesystem::exists(root.path(kProgramNames[1].diverted_to)));
        tk::RunResult status = root.dpkg({"--status", "consolelayer"});
        EXPECT_NE(status.out.find("\nVersion: " + std::string(kPreviousVersion) + "\n"), std::string::npos)
            << status.out;
        EXPECT_NE(status.out.find("Status: install ok installed\n"), std::string::npos) << status.out;
    });
}

INSTANTIATE_TEST_SUITE_P(Layout, AbandonedUpgrade, ::testing::ValuesIn(kAbandonedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
