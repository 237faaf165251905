/*
 * Drives one login over the pty as a fixed script of waits and replies, giving up at the first
 * text that does not appear, and takes success from the exit status of the session.
 */
#include "demo_session.h"

namespace console {

DemoResult run_demo_session(tk::Pty& pty, tk::Process& session, const DemoAccount& account,
                            const std::string& command, tk::SyslogCapture& log)
{
    // Has to match the PS1 that prepare_device writes to .profile: the account "demo" gives
    // "demo@device:~$ ".
    const std::string prompt = account.name + "@" + device_hostname + ":~$ ";
    struct Step {
        std::string wait_for;
        std::string then_type;
        int timeout_ms;
    } steps[] = {
        {device_hostname + " login: ", account.name + "\r", 15000},
        {"Password: ", account.password + "\r", 10000},
        {prompt, command + "\r", 15000},
        {prompt, "exit\r", 30000},
    };
    DemoResult result;
    for (const auto& s : steps) {
        if (!pty.expect(s.wait_for, s.timeout_ms)) {
            result.failed_step = "no \"" + s.wait_for + "\" on the line";
            result.transcript = pty.transcript();
            return result;
        }
        pty.send(s.then_type);
        log.lines();
    }
    tk::ExitStatus end = session.wait(15000);
    // Picks up what the line still shows after the session ended, before the transcript is copied.
    pty.read_for(100);
    result.transcript = pty.transcript();
    result.ok = end.exited && end.code == 0;
    if (!result.ok)
        result.failed_step = "the login session ended with " + tk::describe(end);
    return result;
}

}  // namespace console
