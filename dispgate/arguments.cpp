/*
 * Sorts the command line by exact, case-sensitive comparison with fixed lists, plus a length limit
 * for single arguments.
 */
#include "arguments.h"

#include <cstring>

namespace {

constexpr const char* kInformational[] = {"-help", "-showconfig", "-version", "-showDefaultModulePath",
                                          "-showDefaultLibPath"};
constexpr const char* kAlternateConfig[] = {"-config", "-xf86config"};
constexpr size_t kLongestSafeArgument = 256;

template <size_t N>
bool is_one_of(const char* arg, const char* const (&list)[N])
{
    for (const char* candidate : list)
        if (std::strcmp(arg, candidate) == 0)
            return true;
    return false;
}

}  // namespace

bool only_informational_argument(int argc, char* const argv[])
{
    // The count is tested first, so argv[1] is read only when it exists.
    return argc == 2 && is_one_of(argv[1], kInformational);
}

ArgumentRisk argument_risk(const char* arg)
{
    if (is_one_of(arg, kAlternateConfig))
        return ArgumentRisk::ALTERNATE_CONFIG;
    // Exactly 256 characters still pass; 257 do not.
    if (std::strlen(arg) > kLongestSafeArgument)
        return ArgumentRisk::LONG_ARGUMENT;
    return ArgumentRisk::NONE;
}
