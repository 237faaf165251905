// Texts shown to the user are looked up in the shell process's current
// message catalogue.
#pragma once

#include <libintl.h>

namespace zdm {

inline const char* tr(const char* text)
{
    return gettext(text);
}

}  // namespace zdm
