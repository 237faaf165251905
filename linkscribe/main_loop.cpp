#include "main_loop.h"

#include <glib-unix.h>
#include <glib.h>

#include <memory>

#include "signals.h"
#include "trace_log.h"

namespace {

struct LoopUnref {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};

gboolean on_stop_wakeup(gint, GIOCondition, gpointer data)
{
    drain_stop_wakeup();
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_CONTINUE;
}

}  // namespace

void run_until_stopped()
{
    std::unique_ptr<GMainLoop, LoopUnref> daemon_loop(g_main_loop_new(nullptr, FALSE));
    guint watch = 0;
    if (stop_wakeup_fd() >= 0)
        watch = g_unix_fd_add(stop_wakeup_fd(), G_IO_IN, on_stop_wakeup, daemon_loop.get());

    trace_debug("Entering main loop");

    // A stop handled before this point left a byte in the pipe as well, so
    // the watch would end the loop at once; checking first saves the pass.
    if (!stop_requested())
        g_main_loop_run(daemon_loop.get());

    if (watch != 0)
        g_source_remove(watch);
}
