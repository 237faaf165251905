/*
 * Mounts read-only overlays on the system's locale and catalogue directories, so that programs
 * find the test files under the usual paths. Both mounting calls go through overlay_in_front,
 * which puts the system's reason in `error`; the other two functions only give paths in the build
 * directory.
 */
#include "locales.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#ifndef TK_BUILD_DIR
#error "TK_BUILD_DIR must name the build directory"
#endif
#ifndef TK_LOCALES_DIR
#error "TK_LOCALES_DIR must name the directory of the generated locales"
#endif

namespace tk {

namespace {

// A read-only overlay on `dir` that shows the files of `front` before its own.
bool overlay_in_front(const std::string& dir, const std::string& front, std::string& error)
{
    // The leftmost lower directory wins, so a file in `front` hides one of the same name in `dir`.
    // A colon in either path would be read as a separator.
    const std::string options = "lowerdir=" + front + ":" + dir;
    if (::mount("overlay", dir.c_str(), "overlay", MS_RDONLY, options.c_str()) == 0)
        return true;
    error = "overlay " + front + " on " + dir + ": " + std::strerror(errno);
    return false;
}

}  // namespace

std::string built_catalogues()
{
    return std::string(TK_BUILD_DIR) + "/locale";
}

std::string built_shell_catalogues()
{
    return std::string(TK_BUILD_DIR) + "/locale-zandle";
}

bool provide_test_locales(std::string& error)
{
    return overlay_in_front("/usr/lib/locale", TK_LOCALES_DIR, error);
}

bool add_catalogues(const std::string& tree, std::string& error)
{
    return overlay_in_front("/usr/share/locale", tree, error);
}

}  // namespace tk
