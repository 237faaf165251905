// Texts shown to the user are looked up in the shell process's current
// message catalogue.
#pragma once

#include <libintl.h>

namespace zdm {

inline const char* tr(const char* text)
{
    return gettext(text);
}

// Marks a text kept in a table for the message template; whoever shows it
// looks it up with tr().
constexpr const char* N_(const char* text)
{
    return text;
}

}  // namespace zdm
