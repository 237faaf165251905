// The shell's message catalogue. The module looks its texts up with
// gettext(), that is in whatever text domain the shell process made its
// current one; the shell binds its own domain at start, and this is that
// step for the headless host.
#pragma once

#include <string>

namespace zdh {

// The text domain of the shell; a module's texts are merged into it.
inline const char* const shell_text_domain = "zandle";

// Where the shell's catalogues are installed on the device.
inline const char* const shell_locale_dir = "/usr/share/locale";

// Sets the locale from the environment (numbers aside, which keep the C
// form) and makes shell_text_domain, looked up below `locale_dir`
// (<language>/LC_MESSAGES/zandle.mo), the current text domain, as the shell
// does at start.
void use_shell_catalogue(const std::string& locale_dir = shell_locale_dir);

}  // namespace zdh
