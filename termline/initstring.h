// Decoding of the text sent to the line before anything else (-I).
#pragma once

#include <string>

namespace termline {

// Decodes backslash escapes: "\\" gives a backslash, one to three octal
// digits give the byte they name (modulo 256), and a backslash before
// anything else (or at the end) gives a zero byte that ends the text; the
// character after it is not consumed. Returns false when no storage could
// be had for the result.
bool decode_initstring(const char* arg, std::string& out);

}  // namespace termline
