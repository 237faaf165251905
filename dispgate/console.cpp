#include "console.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>

namespace {

constexpr unsigned kVirtualConsoleMajor = 4;
constexpr unsigned kLastVirtualConsole = 63;
constexpr unsigned kTtyAuxMajor = 5;
constexpr unsigned kSystemConsoleMinor = 1;

}  // namespace

bool is_console_device(dev_t rdev)
{
    const unsigned maj = major(rdev);
    const unsigned min = minor(rdev);
    if (maj == kVirtualConsoleMajor)
        return min <= kLastVirtualConsole;
    if (maj == kTtyAuxMajor)
        return min == kSystemConsoleMinor;
    return false;
}

bool stdin_is_console()
{
    struct stat st {};
    if (fstat(0, &st) != 0) {
        std::fputs("X: cannot stat stdin\n", stderr);
        return false;
    }
    return S_ISCHR(st.st_mode) && is_console_device(st.st_rdev);
}
