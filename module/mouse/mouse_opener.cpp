// The mouse bindings dialog is not built yet: its registry item opens
// nothing.
#include "openers.h"

extern "C" __attribute__((visibility("default"))) zd_config_dialog*
zd_int_config_mousebindings(zd_container*, const char*)
{
    return nullptr;
}
