#include "signals.h"

#include <signal.h>
#include <syslog.h>
#include <unistd.h>

#include <functional>

#include "main_loop.h"
#include "testkit.h"
#include "trace_log.h"

namespace {

// Runs `body` in a forked child (signal dispositions and the handlers'
// globals stay private to it) and returns how the child ended. The sandbox
// body is PID 1 of its namespace, where default signal actions do not
// apply, so signal behaviour is only meaningful in a child.
tk::ExitStatus in_child(const std::function<void()>& body, int timeout_ms = 5000,
                        const std::function<void(pid_t)>& from_parent = {})
{
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    tk::Process child(pid);
    if (from_parent)
        from_parent(pid);
    return child.wait(timeout_ms);
}

const int kStopSignals[] = {SIGTERM, SIGINT};

TEST(SignalsTest, StopSignalBeforeHandlersWaitsForThemAndEndsTheLoop)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox&) {
        for (int sig : kStopSignals) {
            tk::ExitStatus s = in_child([sig] {
                ASSERT_TRUE(block_handled_signals());
                raise(sig);  // would end the process if it were not held back
                EXPECT_FALSE(stop_requested());
                ASSERT_TRUE(install_signal_handlers());
                EXPECT_TRUE(stop_requested());
                // The loop does not exist yet; running it must still end.
                run_until_stopped();
            });
            EXPECT_TRUE(s.exited && s.code == 0) << strsignal(sig) << ": " << tk::describe(s);
        }
    });
}

TEST(SignalsTest, StopSignalWhileTheLoopWaitsEndsIt)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox&) {
        // Children start with the signals held back, so that a slow start
        // cannot let the signal end one by its default action.
        ASSERT_TRUE(block_handled_signals());
        for (int sig : kStopSignals) {
            tk::ExitStatus s = in_child(
                [] {
                    ASSERT_TRUE(install_signal_handlers());
                    run_until_stopped();
                    EXPECT_TRUE(stop_requested());
                },
                5000,
                [sig](pid_t pid) {
                    usleep(100 * 1000);  // let the child settle in its loop
                    kill(pid, sig);
                });
            EXPECT_TRUE(s.exited && s.code == 0) << strsignal(sig) << ": " << tk::describe(s);
        }
    });
}

TEST(SignalsTest, RepeatedStopSignalsNeitherBlockNorEndTheHandlerEarly)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox&) {
        // Far more signals than the wake-up pipe holds bytes: the handler
        // must not block on a full pipe.
        tk::ExitStatus s = in_child([] {
            ASSERT_TRUE(install_signal_handlers());
            for (int i = 0; i < 100000; ++i)
                raise(SIGTERM);
            run_until_stopped();
        });
        EXPECT_TRUE(s.exited && s.code == 0) << tk::describe(s);
    });
}

TEST(SignalsTest, Sigusr2TogglesDebugLines)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([&](tk::Sandbox& sb) {
        tk::ExitStatus s = in_child([] {
            open_trace_log();
            debug_enabled = 0;
            trace_debug("hidden %d", 1);
            toggle_debug_on_signal(SIGUSR2);
            EXPECT_EQ(debug_enabled, 1);
            trace_debug("shown %d", 2);
            toggle_debug_on_signal(SIGUSR2);
            EXPECT_EQ(debug_enabled, 0);
            trace_debug("hidden %d", 3);

            // The same through real delivery, which must not end the process.
            ASSERT_TRUE(install_signal_handlers());
            raise(SIGUSR2);
            EXPECT_EQ(debug_enabled, 1);
            trace_debug("shown %s", "4");
            raise(SIGUSR2);
            EXPECT_EQ(debug_enabled, 0);
            trace_debug("hidden %d", 5);
            EXPECT_FALSE(stop_requested());
            closelog();
        });
        EXPECT_TRUE(s.exited && s.code == 0) << tk::describe(s);

        ASSERT_TRUE(sb.syslog().wait_for("shown 4"));
        const auto& lines = sb.syslog().lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].message, "shown 2");
        EXPECT_EQ(lines[1].message, "shown 4");
        for (const auto& l : lines) {
            EXPECT_EQ(l.ident, "linkscribe");
            EXPECT_EQ(l.facility, LOG_DAEMON);
            EXPECT_EQ(l.severity, LOG_DEBUG);
        }
    });
}

}  // namespace
