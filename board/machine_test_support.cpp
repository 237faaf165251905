/*
 * Runs the board as a qemu child process and joins its serial line to line_ through a Unix socket
 * in the work directory. start() comes first: it stores the file set from which the later calls
 * build their log paths. A test then either waits for the process to exit by itself or kills it,
 * and can quote the ends of the logs in a failure message.
 */
#include "machine_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "fd.h"
#include "files.h"

namespace board {

namespace {

std::string tail_of_file(const std::string& path, size_t bytes)
{
    // A file that cannot be read yields a short note instead of an error, so a failure message can
    // still be put together.
    auto content = tk::read_file(path);
    if (!content)
        return "(no " + path + ")";
    return content->size() <= bytes ? *content : content->substr(content->size() - bytes);
}

// With if=none the drive is only a backend; the -device option naming the same id attaches it.
// `extra` brings its own leading comma, as in ",readonly=on".
std::string disk(const std::string& id, const std::string& file, const std::string& extra = "")
{
    return "if=none,format=raw,id=" + id + ",file=" + file + extra;
}

}  // namespace

bool Machine::start(const MachineFiles& files, std::string* error)
{
    // Stored before the arguments are built, because console_path() reads it.
    files_ = files;
    const std::string socket_path = files.work_dir + "/serial.sock";
    ::unlink(socket_path.c_str());

    // virtio-mmio disks are numbered in the reverse order of the command
    // line: the root disk comes last to be vda, the input disk is vdb and
    // the output disk vdc.
    tk::SpawnOptions o;
    o.path = "/usr/bin/qemu-system-arm";
    // The serial socket has wait=on, so qemu holds the board until the test connects and no early
    // output is lost; the monitor has wait=off and holds nothing up.
    o.argv = {"qemu-system-arm",
              "-M", "virt,highmem=off",
              "-cpu", "cortex-a15",
              "-smp", "2",
              "-m", "1024",
              "-display", "none",
              "-monitor", "unix:" + files.work_dir + "/monitor.sock,server=on,wait=off",
              "-nic", "none",
              "-no-reboot",
              "-kernel", files.kernel,
              "-initrd", files.initrd,
              "-append", "console=hvc0 root=/dev/vda rw",
              "-drive", disk("output", files.output_disk),
              "-device", "virtio-blk-device,drive=output",
              "-drive", disk("input", files.input_disk, ",readonly=on"),
              "-device", "virtio-blk-device,drive=input",
              "-drive", disk("root", files.root_image, ",snapshot=on"),
              "-device", "virtio-blk-device,drive=root",
              "-device", "virtio-serial-device",
              "-chardev", "file,id=console,path=" + console_path(),
              "-device", "virtconsole,chardev=console",
              "-chardev", "socket,id=line,path=" + socket_path + ",server=on,wait=on",
              "-serial", "chardev:line"};
    // qemu puts the overlay of the snapshot=on disk in TMPDIR.
    o.env = std::vector<std::string>{"PATH=/usr/bin:/bin", "TMPDIR=" + files.work_dir};
    tk::Fd log(::open((files.work_dir + "/qemu.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    o.stdout_fd = log.get();
    o.stderr_fd = log.get();
    // The board goes when the test goes, however it ends.
    o.in_child = [] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); };
    emulator_ = tk::spawn(o);
    if (emulator_.pid() <= 0) {
        *error = "cannot start qemu-system-arm";
        return false;
    }
    // A started process may not have created its socket yet, hence the retries for up to 60
    // seconds.
    if (!line_.connect(socket_path, files.work_dir + "/serial.log", 60000)) {
        *error = "cannot connect to the board's serial line; qemu says:\n" +
                 tail_of_file(files.work_dir + "/qemu.log", 2000);
        return false;
    }
    return true;
}

// Powering off ends qemu, so the board's end is seen as the exit of the process.
tk::ExitStatus Machine::wait_off(int timeout_ms)
{
    return emulator_.wait(timeout_ms);
}

void Machine::kill()
{
    if (emulator_.pid() > 0 && emulator_.running()) {
        emulator_.signal(SIGKILL);
        emulator_.wait(10000);
    }
}

std::string Machine::console_tail(size_t bytes) const
{
    return "--- board console (" + console_path() + ") ---\n" + tail_of_file(console_path(), bytes) +
           "\n--- qemu ---\n" + tail_of_file(files_.work_dir + "/qemu.log", 1000);
}

}  // namespace board
