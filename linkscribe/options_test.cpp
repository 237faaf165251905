/*
 * Checks the option parser on argument lists built in memory. A helper builds an argv, runs the
 * parser and gathers the outcome, the options and the leftover arguments into one value, which two
 * table-driven tests compare with the expected results.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    bool ok = false;
    Options options;
    std::string error;
    std::vector<std::string> rest;  // what the parser left in argv
};

// The argument vector is taken by value because the argv pointers refer to its strings, which must
// outlive the copying of the leftovers.
Parsed parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "linkscribe");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // The terminating null is not counted in argc, as for a real main().
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    char** argvp = argv.data();
    Parsed p;
    if (auto o = parse_options(argc, argvp, p.error)) {
        p.ok = true;
        p.options = *o;
    }
    // Starts at 1 to skip the program name. For "trace.log -d" argc drops from 3 to 2, leaving
    // only "trace.log".
    for (int i = 1; i < argc; ++i)
        p.rest.emplace_back(argvp[i]);
    return p;
}

TEST(OptionsTest, ForegroundAndDebugSwitches)
{
    struct Case {
        std::vector<std::string> args;
        bool background;
        bool debug;
        std::vector<std::string> rest;
    };
    const Case cases[] = {
        {{}, true, false, {}},
        {{"-n"}, false, false, {}},
        {{"--nodaemon"}, false, false, {}},
        {{"-d"}, true, true, {}},
        {{"--debug"}, true, true, {}},
        {{"-nd"}, false, true, {}},
        {{"--debug", "-n", "-n"}, false, true, {}},
        {{"trace.log", "-d"}, true, true, {"trace.log"}},
    };
    for (const auto& c : cases) {
        std::string shown = ::testing::PrintToString(c.args);
        Parsed p = parse(c.args);
        ASSERT_TRUE(p.ok) << shown << ": " << p.error;
        EXPECT_EQ(p.options.run_in_background, c.background) << shown;
        EXPECT_EQ(p.options.enable_debug, c.debug) << shown;
        EXPECT_EQ(p.rest, c.rest) << shown;
    }
}

TEST(OptionsTest, UnknownOptionsAreRefusedWithTheParsersMessage)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // A valid -n ahead of the unknown option does not rescue the parse.
    const Case cases[] = {
        {{"-x"}, "Unknown option -x"},
        {{"--bogus"}, "Unknown option --bogus"},
        {{"-n", "--trace"}, "Unknown option --trace"},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok) << ::testing::PrintToString(c.args);
        EXPECT_EQ(p.error, c.error);
    }
}

}  // namespace
