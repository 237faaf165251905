// How the device is walled off from the machine: the namespaces it runs in,
// the IDs its root and users have on the machine, and the process that
// becomes its PID 1.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "device.h"
#include "memory_limit.h"

namespace console {

// Starts the device in a child of the caller. The child enters `memory`
// (when given; every process of the device is then in it) and a new PID
// namespace whose PID 1 enters new mount, UTS, IPC and network (loopback
// only) namespaces, prepares the device as the machine's root
// (prepare_device), then enters a user namespace of its own that maps the
// device's IDs onto `setup.ids`, becomes the device's root there and runs
// `init`. The device's root thus has no privilege over the machine, its
// mounts, host names, network or kernel settings: the namespaces it lives in
// belong to the machine's root. The child relays the result of `init` as its
// exit status (1 when the device cannot be set up, with the reason on
// standard error). Returns the child's process ID, or -1 when it cannot be
// started.
pid_t start_device(const DeviceSetup& setup, const MemoryLimit* memory, const std::function<int()>& init);

}  // namespace console
