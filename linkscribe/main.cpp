// linkscribe: the frame of the Bluetooth HCI trace daemon. It keeps a fixed
// set of capabilities, reads its two options, detaches, logs its start and
// waits in its main loop until SIGTERM or SIGINT; SIGUSR2 flips its debug
// log lines.
#include <glib.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "capabilities.h"
#include "main_loop.h"
#include "options.h"
#include "signals.h"
#include "trace_log.h"

namespace {

const char kVersion[] = "4.70";

}  // namespace

int main(int argc, char** argv)
{
    // Until the handlers are in place a stop signal must wait rather than
    // end the daemon by its default action.
    (void)block_handled_signals();

    reduce_capabilities();

    std::string error;
    std::optional<Options> options = parse_options(argc, argv, error);
    if (!options) {
        g_printerr("%s\n", error.c_str());
        return 1;
    }
    debug_enabled = options->enable_debug ? 1 : 0;

    if (options->run_in_background && daemon(0, 0) != 0) {
        std::perror("Can't start daemon");
        return 1;
    }

    umask(077);

    open_trace_log();
    syslog(LOG_INFO, "HCI trace deamon %s", kVersion);

    if (!install_signal_handlers()) {
        syslog(LOG_ERR, "Can't install signal handlers: %m");
        closelog();
        return 1;
    }

    if (debug_enabled)
        syslog(LOG_INFO, "Enabling debug information");

    run_until_stopped();

    syslog(LOG_INFO, "Exit");
    closelog();
    return 0;
}
