#include "console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>

namespace {

constexpr unsigned kVirtualConsoleMajor = 4;
constexpr unsigned kLastVirtualConsole = 63;
constexpr unsigned kTtyAuxMajor = 5;
constexpr unsigned kSystemConsoleMinor = 1;

// Status flags (F_GETFL) of a descriptor that really has its file open for
// reading and writing: not a path descriptor (O_PATH), which needs no right
// on the file at all.
bool is_open_for_reading_and_writing(int flags)
{
    return (flags & O_PATH) == 0 && (flags & O_ACCMODE) == O_RDWR;
}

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
    if (!S_ISCHR(st.st_mode) || !is_console_device(st.st_rdev))
        return false;
    // fstat answers for any descriptor of the device, even a path
    // descriptor (O_PATH), which anybody can open without any right on the
    // device. Only a descriptor that really has the console open for
    // reading and writing shows that the caller sits at it.
    const int flags = fcntl(0, F_GETFL);
    return flags != -1 && is_open_for_reading_and_writing(flags);
}
