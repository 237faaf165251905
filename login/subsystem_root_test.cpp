// Which directories a second login pass may take as its root.
#include "subsystem_root.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "testkit.h"
#include "unique_fd.h"

namespace {

// The helpers below prefix this to the paths they take, so the tables name directories the way
// they look from inside the new root.
const std::string root = "/run/sub";
const std::string arch_lib = std::string("usr/lib/") + LIBRARY_ARCH;

// The mode is set by a chmod of its own because a mode given at creation passes through the umask,
// and because the directory may exist already: the 01777 case calls this on the etc/pam.d that
// sound_tree() has made.
bool dir(const std::string& path, mode_t mode = 0755)
{
    return tk::make_dirs(root + "/" + path, 0755) && ::chmod((root + "/" + path).c_str(), mode) == 0;
}

// symlink() fails when the name is taken, so an old link goes first; a missing one is no error.
// `target` is stored as given, without the `root` prefix.
bool link(const std::string& target, const std::string& path)
{
    const std::string at = root + "/" + path;
    ::unlink(at.c_str());
    return ::symlink(target.c_str(), at.c_str()) == 0;
}

// An empty path means the root itself. lchown() changes a link rather than what it points to.
bool owner(const std::string& path, uid_t uid)
{
    return ::lchown((root + (path.empty() ? "" : "/" + path)).c_str(), uid, uid) == 0;
}

// A sound root with the merged layout: lib and lib64 lead into usr.
bool sound_tree()
{
    // usr/lib comes into being on the way to `arch_lib`, which gives the link "lib" its target.
    return dir("etc/pam.d") && dir(arch_lib + "/security") && dir("usr/lib64") && link("usr/lib", "lib") &&
           link("usr/lib64", "lib64");
}

TEST(SubsystemRoot, OnlyRootMayHaveChangedWhatTheNextPassReads)
{
    TK_REQUIRE_ROOT();
    // A change starts from a sound tree and reports whether it could be made, so a failed setup is
    // not mistaken for a verdict.
    struct Case {
        const char* label;
        std::function<bool()> change;
        bool safe;
    } cases[] = {
        {"sound tree", [] { return true; }, true},
        {"root of a user", [] { return owner("", 1000); }, false},
        {"root writable by its group", [] { return ::chmod(root.c_str(), 0775) == 0; }, false},
        {"etc of a user", [] { return owner("etc", 1000); }, false},
        {"PAM configuration writable by all", [] { return dir("etc/pam.d", 01777); }, false},
        {"PAM modules of a user", [] { return owner(arch_lib + "/security", 1000); }, false},
        {"library directory of a user", [] { return owner(arch_lib, 1000); }, false},
        {"directory of a user on the way", [] { return owner("usr", 1000); }, false},
        {"link to a directory of a user", [] { return dir("home/u") && owner("home/u", 1000) && link("home/u", "lib"); },
         false},
        // Links resolve inside the root: what they name outside it does not count.
        {"absolute link inside", [] { return link("/usr/lib", "lib"); }, true},
        {"absolute link to a directory of a user inside", [] { return link("/usr/lib", "lib") && owner("usr/lib", 1000); },
         false},
        {"link that climbs out stays inside", [] { return link("../../../../usr/lib", "lib"); }, true},
        {"link loop", [] { return link("lib", "lib"); }, false},
        {"etc is a file", [] { return ::rename((root + "/etc").c_str(), (root + "/etc.old").c_str()) == 0 &&
                                      tk::write_file(root + "/etc", ""); },
         false},
        {"no PAM directory", [] { return ::rmdir((root + "/etc/pam.d").c_str()) == 0; }, true},
        {"no library directories", [] { return ::unlink((root + "/lib").c_str()) == 0 &&
                                               ::unlink((root + "/lib64").c_str()) == 0; },
         true},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        for (const auto& c : cases) {
            // Owners, modes and links left by the case before would otherwise decide this one.
            ASSERT_EQ(std::system(("rm -rf " + root).c_str()), 0);
            ASSERT_TRUE(tk::make_dirs(root) && sound_tree()) << c.label;
            ASSERT_TRUE(c.change()) << c.label;
            // O_PATH yields a descriptor that merely names the directory, which is enough as a
            // starting point for lookups below it.
            const unique_fd fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            ASSERT_TRUE(fd.valid()) << c.label;
            EXPECT_EQ(subsystem_root_is_safe(fd.get()), c.safe) << c.label;
        }
    });
}

}  // namespace
