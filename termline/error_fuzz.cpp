// Fuzz target: the builder of termline's error messages. The input is a
// format, then up to eight arguments, each after a zero byte; a leading
// byte chooses the error number. Checked beyond memory safety: the message
// is exactly the first 8191 characters of the format with every "%s"
// replaced by the next argument (nothing when none is left) and every "%m"
// by the error text, all other characters, "%" sequences included, copied.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "error.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& format)
{
    std::fprintf(stderr, "error message: %s (format '%s')\n", what, format.c_str());
    std::abort();
}

// The whole message, without the size limit.
std::string expand(const std::string& format, const std::vector<std::string>& args, int errnum)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'm')) {
            if (format[i + 1] == 'm')
                out += std::strerror(errnum);
            else if (next < args.size())
                out += args[next++];
            ++i;
            continue;
        }
        out += format[i];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int errnum = data[0] % 140;
    std::vector<std::string> parts;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    while (parts.size() < 9) {
        const size_t end = input.find('\0', start);
        parts.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string format = parts[0];
    const std::vector<std::string> args(parts.begin() + 1, parts.end());
    std::vector<const char*> ptrs;
    for (const auto& a : args)
        ptrs.push_back(a.c_str());

    std::string message;
    switch (ptrs.size()) {
#define WITH(...) message = termline::format_message(format.c_str(), {__VA_ARGS__}, errnum); break
    case 0: WITH();
    case 1: WITH(ptrs[0]);
    case 2: WITH(ptrs[0], ptrs[1]);
    case 3: WITH(ptrs[0], ptrs[1], ptrs[2]);
    case 4: WITH(ptrs[0], ptrs[1], ptrs[2], ptrs[3]);
    case 5: WITH(ptrs[0], ptrs[1], ptrs[2], ptrs[3], ptrs[4]);
    case 6: WITH(ptrs[0], ptrs[1], ptrs[2], ptrs[3], ptrs[4], ptrs[5]);
    case 7: WITH(ptrs[0], ptrs[1], ptrs[2], ptrs[3], ptrs[4], ptrs[5], ptrs[6]);
    default: WITH(ptrs[0], ptrs[1], ptrs[2], ptrs[3], ptrs[4], ptrs[5], ptrs[6], ptrs[7]);
#undef WITH
    }
    const std::string want = expand(format, args, errnum).substr(0, termline::error_buffer_size - 1);
    if (message != want)
        fail("the message is not the expanded format cut to its buffer", format);
    return 0;
}
