// A message catalogue of the login program written by a test: the binary
// catalogue file the C library reads, placed under the sandbox's
// /usr/share/locale for the locale C.UTF-8 (the one locale every machine
// has besides "C", for which no catalogue is ever read).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace login_test {

// The catalogue file (little-endian, no hash table) holding `texts`
// (original -> translation) and a header that names UTF-8.
std::string catalogue_file(const std::map<std::string, std::string>& texts);

// Covers /usr/share/locale with an empty tmpfs (inside the sandbox only)
// and puts the catalogue of the login program for C.UTF-8 there.
bool install_catalogue(const std::map<std::string, std::string>& texts);

// The environment under which the login program reads that catalogue (LANG
// is one of the few variables its session environment takes over).
std::vector<std::string> catalogue_env();

}  // namespace login_test
