/*
 * Prepares a directory that dpkg can treat as a whole system, so packages can be installed into
 * it, and builds the packages to put there. Creation lays out directories and an empty package
 * database, installs a small package owning the top directories, and copies in the programs that
 * maintainer scripts call. Later dpkg and diversion queries work on the directory recorded at
 * creation. Steps that can fail return false with the reason in the caller's error string. Making
 * the device node and the mounts needs root privileges.
 */
#include "dpkg_root_test_support.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "host_tools_test_support.h"

namespace delivery {

namespace {

// dpkg looks for helpers such as ldconfig through PATH, so the sbin directories are listed too.
const char* const kPath = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

bool fail(std::string& error, const std::string& what)
{
    error = what;
    return false;
}

// Reads errno, so call it directly after the failing call, before anything else can overwrite it.
bool fail_errno(std::string& error, const std::string& what)
{
    return fail(error, what + ": " + std::strerror(errno));
}

tk::RunResult run_tool(const std::string& path, std::vector<std::string> argv, int timeout_ms = 120000)
{
    tk::SpawnOptions o;
    o.path = path;
    o.argv = std::move(argv);
    // The C locale keeps tool output untranslated, since callers parse it or search it for fixed
    // text.
    o.env = std::vector<std::string>{kPath, "LC_ALL=C"};
    return tk::run(o, "", timeout_ms);
}

bool succeeded(const tk::RunResult& r)
{
    return r.status.exited && r.status.code == 0;
}

// The absolute paths of the shared objects `program` loads, as ldd lists them.
bool shared_objects(const std::string& program, std::vector<std::string>& objects, std::string& error)
{
    auto ldd = host_program("ldd");
    if (!ldd)
        return fail(error, "ldd is not installed");
    tk::RunResult r = run_tool(*ldd, {"ldd", program});
    if (!succeeded(r))
        return fail(error, "ldd " + program + ": " + tk::describe(r.status) + r.err);
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // Two line shapes carry a path: "libc.so.6 => /lib/libc.so.6 (0x...)", where it starts
        // three characters after the arrow, and the loader's own "/lib64/ld-linux-x86-64.so.2
        // (0x...)", which starts the line. The kernel's linux-vdso entry has no file and is
        // skipped.
        size_t arrow = line.find("=> /");
        size_t start = arrow != std::string::npos ? arrow + 3 : line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] != '/')
            continue;
        objects.push_back(line.substr(start, line.find(' ', start) - start));
    }
    return true;
}

// Copies `program` to the same path below `root`, with the shared objects it loads.
bool copy_with_libraries(const std::string& root, const std::string& program, const std::string& inside,
                         std::string& error)
{
    std::vector<std::string> files;
    if (!shared_objects(program, files, error))
        return false;
    // Each object keeps its absolute path below the root, because the loader looks for it there
    // once the program runs chrooted.
    for (const auto& object : files) {
        std::string target = root + object;
        if (!tk::make_dirs(target.substr(0, target.rfind('/'))) || !tk::copy_file(object, target, 0755))
            return fail_errno(error, "copy " + object);
    }
    std::string target = root + inside;
    if (!tk::make_dirs(target.substr(0, target.rfind('/'))) || !tk::copy_file(program, target, 0755))
        return fail_errno(error, "copy " + program);
    return true;
}

}  // namespace

// The directory is recorded first because dpkg() is already used in here to install the base
// package. The top directories must exist before any program is copied, so that on merged /usr a
// copy to /bin/sh lands in usr/bin through the link.
bool DpkgRoot::create(const std::string& dir, UsrLayout layout, std::string& error)
{
    dir_ = dir;
    for (const char* d : {"/usr/bin", "/usr/sbin", "/usr/lib", "/usr/lib64", "/tmp", "/dev", "/var/lib/dpkg/info",
                          "/var/lib/dpkg/updates", "/var/lib/dpkg/triggers"})
        if (!tk::make_dirs(dir + d))
            return fail_errno(error, std::string("mkdir ") + d);
    // chmod sets the bits exactly, whatever the umask. The device node below gets one as well,
    // since under umask 022 mknod would turn 0666 into 0644.
    if (::chmod((dir + "/tmp").c_str(), 01777) != 0)
        return fail_errno(error, "chmod /tmp");
    // The maintainer scripts run chrooted into the root and send output to
    // /dev/null.
    if (::mknod((dir + "/dev/null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0 ||
        ::chmod((dir + "/dev/null").c_str(), 0666) != 0)
        return fail_errno(error, "mknod /dev/null");
    // Empty files make a valid database in which no package is installed.
    if (!tk::write_file(dir + "/var/lib/dpkg/status", "") || !tk::write_file(dir + "/var/lib/dpkg/available", ""))
        return fail_errno(error, "create the package database");

    // The top directories as the layout has them (/bin a link to usr/bin on
    // merged /usr), in the root and in the base package that owns them.
    std::string base = dir + ".base";
    const std::string control =
        "Package: stand-in-base\nVersion: 1\nArchitecture: all\nEssential: yes\n"
        "Maintainer: Device console team <console-team@device.example>\n"
        "Description: stand-in owner of the top directories\n";
    if (!tk::make_dirs(base + "/DEBIAN") || !tk::write_file(base + "/DEBIAN/control", control))
        return fail_errno(error, "lay out the base package");
    // dpkg removes a directory left empty once no package claims it. The base package's claim
    // keeps these in place when another package is removed.
    for (const char* top : {"bin", "sbin", "lib", "lib64"}) {
        for (const std::string& tree : {dir, base}) {
            std::string at = tree + "/" + top;
            // The link target is relative, so it resolves inside the tree both from outside and
            // after a chroot. An absolute /usr/bin would lead to the machine's own directory from
            // outside.
            bool made = layout == UsrLayout::merged
                            ? ::symlink((std::string("usr/") + top).c_str(), at.c_str()) == 0
                            : tk::make_dirs(at);
            if (!made)
                return fail_errno(error, std::string("lay out /") + top);
        }
    }
    for (const char* d : {"/usr/bin", "/usr/sbin", "/usr/lib", "/usr/lib64"})
        if (!tk::make_dirs(base + d))
            return fail_errno(error, std::string("mkdir ") + d);
    if (!build_deb(base, base + ".deb", error))
        return false;
    // This can run before a shell is copied in, because the base package has no maintainer
    // scripts.
    tk::RunResult installed = dpkg({"--install", base + ".deb"});
    if (!succeeded(installed))
        return fail(error, "install the base package: " + tk::describe(installed.status) + "\n" + installed.err);

    // What the maintainer scripts run: the shell, diversions, the package
    // database's queries, version comparisons and file moves.
    if (!copy_with_libraries(dir, "/bin/sh", "/bin/sh", error))
        return false;
    // Tools go to /usr/bin wherever the machine keeps them, so a /bin/mv found there still becomes
    // /usr/bin/mv in the root.
    for (const char* tool : {"dpkg-divert", "dpkg-query", "dpkg", "grep", "mv"}) {
        auto program = host_program(tool);
        if (!program)
            return fail(error, std::string(tool) + " is not installed");
        if (!copy_with_libraries(dir, *program, std::string("/usr/bin/") + tool, error))
            return false;
    }
    return true;
}

tk::RunResult DpkgRoot::dpkg(const std::vector<std::string>& args) const
{
    // The log option overrides any log file named in the machine's dpkg configuration.
    std::vector<std::string> argv = {"dpkg", "--root=" + dir_, "--log=/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto dpkg = host_program("dpkg");
    if (!dpkg) {
        tk::RunResult missing;
        missing.err = "dpkg is not installed";
        return missing;
    }
    return run_tool(*dpkg, argv);
}

std::vector<std::string> DpkgRoot::diversions() const
{
    std::vector<std::string> list;
    auto divert = host_program("dpkg-divert");
    if (!divert)
        return list;
    tk::RunResult r = run_tool(*divert, {"dpkg-divert", "--root=" + dir_, "--list"});
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        list.push_back(line);
    // Sorted, so that two snapshots can be compared whatever order the tool prints. The list is
    // also empty when dpkg-divert is not installed.
    std::sort(list.begin(), list.end());
    return list;
}

bool build_deb(const std::string& tree, const std::string& deb, std::string& error)
{
    auto dpkg_deb = host_program("dpkg-deb");
    if (!dpkg_deb)
        return fail(error, "dpkg-deb is not installed");
    // Files are recorded as root/root in the archive, whoever owns them in the tree.
    tk::RunResult r = run_tool(*dpkg_deb, {"dpkg-deb", "--root-owner-group", "--build", tree, deb});
    if (!succeeded(r))
        return fail(error, "dpkg-deb --build: " + tk::describe(r.status) + "\n" + r.out + r.err);
    return true;
}

tk::RunResult build_own_package(const std::string& dir, std::string& deb)
{
    tk::RunResult built = run_tool(DELIVERY_CPACK_COMMAND,
                                   {"cpack", "--config", DELIVERY_BUILD_DIR "/CPackConfig.cmake", "-B", dir}, 240000);
    // Cleared first, so an empty name afterwards means no package was produced. The scan takes any
    // .deb it finds, so the directory must exist and hold no earlier one.
    deb.clear();
    for (const auto& item : std::filesystem::directory_iterator(dir))
        if (item.path().extension() == ".deb")
            deb = item.path().string();
    return built;
}

bool seal_machine_packages(std::string& error)
{
    // A bind mount ignores the read-only flag when it is first made, so a second call remounts it.
    // MS_BIND there limits the change to this mount and leaves the underlying filesystem writable
    // elsewhere. Nothing here undoes the mounts, so the caller needs a mount namespace of its own.
    if (::mount("/usr", "/usr", nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        ::mount(nullptr, "/usr", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return fail_errno(error, "read-only /usr");
    // An empty read-only tmpfs covers the machine's package database, so a dpkg call without its
    // own root finds no packages and cannot write there.
    if (::mount("tmpfs", "/var/lib/dpkg", "tmpfs", MS_RDONLY, "mode=0755,size=64k") != 0)
        return fail_errno(error, "hide /var/lib/dpkg");
    return true;
}

}  // namespace delivery
