// The openers of the module's three settings dialogs, exported with C
// linkage so the shell's registry can run them.
#pragma once

#include "zandle.h"

extern "C" {
zd_config_dialog* zd_int_config_keybindings(zd_container* container, const char* params);
zd_config_dialog* zd_int_config_mousebindings(zd_container* container, const char* params);
zd_config_dialog* zd_int_config_acpibindings(zd_container* container, const char* params);
}
