/*
 * Checks the argument rules at their edges: near misses in case, spacing and position, and lengths
 * on both sides of the limit.
 */
#include "arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes the strings by value because argv needs writable pointers, which stay valid until the call
// returns. The closing null pointer follows the form main receives and is not counted in argc.
bool informational(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return only_informational_argument(static_cast<int>(args.size()), argv.data());
}

TEST(Arguments, InformationalOnlyAsTheSingleArgument)
{
    struct Case {
        std::vector<std::string> argv;
        bool expected;
    } cases[] = {
        {{"X", "-help"}, true},
        {{"X", "-showconfig"}, true},
        {{"X", "-version"}, true},
        {{"X", "-showDefaultModulePath"}, true},
        {{"X", "-showDefaultLibPath"}, true},
        {{"X"}, false},
        {{"X", "-version", ":1"}, false},
        {{"X", ":1", "-version"}, false},
        {{"X", "-Version"}, false},
        {{"X", "-version "}, false},
        {{"X", "-showdefaultmodulepath"}, false},
        {{"X", ""}, false},
    };
    for (const Case& c : cases) {
        // Brackets make blanks and empty arguments visible in a failure: "[X][-version ]" differs
        // from "[X][-version]".
        std::string line;
        for (const std::string& a : c.argv)
            line += "[" + a + "]";
        EXPECT_EQ(informational(c.argv), c.expected) << line;
    }
}

TEST(Arguments, RiskyArguments)
{
    // "-config" plus 250 letters is 257 characters long: it no longer equals the option, so only
    // its length counts.
    struct Case {
        std::string arg;
        ArgumentRisk expected;
    } cases[] = {
        {"-config", ArgumentRisk::ALTERNATE_CONFIG},
        {"-xf86config", ArgumentRisk::ALTERNATE_CONFIG},
        {"-configdir", ArgumentRisk::NONE},
        {"-Config", ArgumentRisk::NONE},
        {"config", ArgumentRisk::NONE},
        {std::string(256, 'a'), ArgumentRisk::NONE},
        {std::string(257, 'a'), ArgumentRisk::LONG_ARGUMENT},
        {"-config" + std::string(250, 'a'), ArgumentRisk::LONG_ARGUMENT},
        {"", ArgumentRisk::NONE},
    };
    // The label shows at most 20 characters and the full size, to keep failures on long arguments
    // readable.
    for (const Case& c : cases)
        EXPECT_EQ(argument_risk(c.arg.c_str()), c.expected) << c.arg.substr(0, 20) << " (" << c.arg.size() << ")";
}

}  // namespace
