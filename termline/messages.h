// The message catalogue of termline: the text domain and translation.
#pragma once

#include <libintl.h>

namespace termline {

// Binds the text domain "quarrytools" under /usr/share/locale and makes it
// the current one.
void bind_messages();

// The translation of `text` in the current domain (the text itself when the
// catalogue has none). Keeps errno, so "%m" messages can be translated
// between a failing call and the error report.
inline const char* tr(const char* text)
{
    return gettext(text);
}

}  // namespace termline
