// Languages inside the sandbox. The build generates the German locale into
// the kit's build directory (the machine may have none) and compiles the
// shipped catalogues into build/locale; these lay them over the machine's
// locale directories as read-only overlays in the sandbox's own mount
// namespace, so the machine's locale files are never touched.
#pragma once

#include <string>

namespace tk {

// The locale translation tests run their programs in.
inline const char* const german_locale = "de_DE.UTF-8";

// build/locale: the programs' catalogues as the device has them below
// /usr/share/locale (<language>/LC_MESSAGES/<domain>.mo).
std::string built_catalogues();

// build/locale-zandle: the module's part of the shell's catalogue, laid out
// the same way.
std::string built_shell_catalogues();

// Inside the sandbox: makes german_locale available to every program (over
// /usr/lib/locale). False with the reason in `error` when it cannot.
bool provide_test_locales(std::string& error);

// Inside the sandbox: makes the catalogues below `tree` (laid out as below
// /usr/share/locale) appear in /usr/share/locale, in front of the machine's.
// A later call lays its tree in front of the earlier ones.
bool add_catalogues(const std::string& tree, std::string& error);

}  // namespace tk
