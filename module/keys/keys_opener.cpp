// Placeholder until the key bindings dialog is built.
#include "openers.h"

extern "C" __attribute__((visibility("default"))) zd_config_dialog*
zd_int_config_keybindings(zd_container*, const char*)
{
    return nullptr;
}
