// How the device is walled off from the machine: the namespaces it runs in
// and the process that becomes its PID 1.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "device.h"

namespace console {

struct DeviceSetup {
    Sources sources;
    DemoAccount account;
};

// Starts the device in a child of the caller: new mount, UTS, IPC and PID
// namespaces whose PID 1 prepares the device (prepare_device) and then runs
// `init`; the child relays the result of `init` as its exit status (1 when
// the device cannot be set up, with the reason on standard error). Returns
// the child's process ID, or -1 when it cannot be started.
pid_t start_device(const DeviceSetup& setup, const std::function<int()>& init);

}  // namespace console
