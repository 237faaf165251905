// The README's main-job command, run the way a person would, in its
// non-interactive form: the whole chain on a throw-away device.
#include <gtest/gtest.h>
#include <unistd.h>

#include "testkit.h"

#ifndef SOURCE_DIR
#error "SOURCE_DIR must name the source tree"
#endif
#ifndef BUILD_DIR
#error "BUILD_DIR must name the build tree"
#endif

namespace {

tk::RunResult run_console(const std::vector<std::string>& args)
{
    tk::SpawnOptions o;
    o.argv = {std::string(SOURCE_DIR) + "/tools/console", "--no-build"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("CONSOLE_BUILD_DIR=", 0) != 0)
            env.emplace_back(*e);
    env.emplace_back("CONSOLE_BUILD_DIR=" BUILD_DIR);
    o.env = env;
    return tk::run(o, "", 60000);
}

TEST(Console, DemoLogsInRunsTheCommandAndLeavesNothing)
{
    TK_REQUIRE_ROOT();
    auto r = run_console({"--demo", "--command", "echo chain-$((6*7)); who; echo \"TERM=$TERM\""});
    ASSERT_TRUE(r.status.exited && r.status.code == 0)
        << tk::describe(r.status) << "\nout:\n" << r.out << "\nerr:\n" << r.err;
    const std::string& out = r.out;
    auto at = [&](const std::string& text) { return out.find(text); };
    // The account is told before the banner; then banner, prompts, the
    // command's output on the line, the user in utmp on the pty line.
    ASSERT_NE(at("Log in as \"demo\" with the password \""), std::string::npos) << out;
    ASSERT_NE(at("Console layer demo device device"), std::string::npos) << out;
    EXPECT_LT(at("password \""), at("Console layer demo device"));
    EXPECT_NE(at("on line pts/0"), std::string::npos) << out;
    EXPECT_NE(at("device login: demo"), std::string::npos) << out;
    EXPECT_NE(at("Password: "), std::string::npos) << out;
    EXPECT_NE(at("\r\nchain-42\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("demo     pts/0"), std::string::npos) << "who lists the login\n" << out;
    EXPECT_NE(at("TERM=vt100"), std::string::npos) << out;
    // The shipped PAM service opened and closed the session.
    EXPECT_NE(at("session opened for user demo"), std::string::npos) << out;
    EXPECT_NE(at("session closed for user demo"), std::string::npos) << out;
    EXPECT_NE(::access("/home/demo", F_OK), 0) << "the demo home leaked onto the machine";
}

TEST(Console, RefusesUnknownOptions)
{
    auto r = run_console({"--bogus"});
    EXPECT_TRUE(r.status.exited && r.status.code == 2) << tk::describe(r.status);
    EXPECT_NE(r.err.find("Usage: console-sandbox"), std::string::npos) << r.err;
}

}  // namespace
