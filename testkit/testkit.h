// The test kit: everything a test of the system's programs needs.
#pragma once

#include "accounts.h"
#include "catalogue.h"
#include "fd.h"
#include "files.h"
#include "locales.h"
#include "private_root.h"
#include "process.h"
#include "recorder.h"
#include "records.h"
#include "sandbox.h"
#include "syslog_capture.h"

namespace tk {

// The no-sleep preload library (pass in SpawnOptions::preload).
inline std::string nosleep_library()
{
    return kit_program("libnosleep.so");
}

}  // namespace tk
