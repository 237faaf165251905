/*
 * Packs a directory into a tar stream, makes an empty disk file, and unpacks a stream from one.
 * Packing and unpacking share one tar runner. Failures return false and fill *error; success
 * leaves it untouched.
 */
#include "disks_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fd.h"
#include "files.h"
#include "process.h"

namespace board {

namespace {

bool run_tar(const std::vector<std::string>& args, std::string* error)
{
    tk::SpawnOptions o;
    o.path = "/bin/tar";
    o.argv = {"tar"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    tk::RunResult r = tk::run(o, "", 120000);
    if (r.status.exited && r.status.code == 0)
        return true;
    *error = "tar " + tk::describe(r.status) + ": " + r.err;
    return false;
}

}  // namespace

bool make_input_disk(const std::string& dir, const std::string& disk, std::string* error)
{
    // It carries password hashes: readable by root only.
    tk::Fd fd(::open(disk.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // open applies its mode only to a new file, so fchmod also tightens a leftover one before tar
    // fills it.
    if (!fd.valid() || ::fchmod(fd.get(), 0600) != 0) {
        *error = "cannot create " + disk;
        return false;
    }
    return run_tar({"-cf", disk, "--owner=0", "--group=0", "-C", dir, "."}, error);
}

bool make_output_disk(const std::string& disk, unsigned megabytes, std::string* error)
{
    tk::Fd fd(::open(disk.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    // Widen before shifting: as 32-bit unsigned, 4096 << 20 would wrap to 0.
    if (!fd.valid() || ::ftruncate(fd.get(), static_cast<off_t>(megabytes) << 20) != 0) {
        *error = "cannot create " + disk;
        return false;
    }
    return true;
}

bool unpack_output_disk(const std::string& disk, const std::string& dir, std::string* error)
{
    if (!tk::make_dirs(dir)) {
        *error = "cannot create " + dir;
        return false;
    }
    // tar stops at the stream's end marker, so the unused zero tail does no harm.
    return run_tar({"-xf", disk, "-C", dir}, error);
}

}  // namespace board
