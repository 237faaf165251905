// The message catalogue of termline: the text domain and translation.
#pragma once

#include <libintl.h>

namespace termline {

// Binds the text domain "quarrytools" under /usr/share/locale and makes it
// the current one.
void bind_messages();

// Sets the locale from the environment, all categories, the first time it
// is called; keeps errno. The program takes its locale when it first needs
// it (for a message, or for the keys of a name): nothing before the first
// key depends on it, and a line idle at its prompt holds no locale data.
void use_locale();

// `translated` when it holds the same "%" sequences as `original`, in the
// same order; otherwise `original`. The error reporter reads "%s" and "%m"
// and copies any other sequence as it stands, so a translation that adds,
// drops or reorders one would change which argument is shown where.
const char* checked_translation(const char* original, const char* translated);

// The translation of `text` in the current domain (the text itself when the
// catalogue has none, or a translation that fails checked_translation).
// Keeps errno, so "%m" messages can be translated between a failing call and
// the error report.
inline const char* tr(const char* text)
{
    use_locale();
    return checked_translation(text, gettext(text));
}

// The translation of the text for `n` things: `singular` or `plural` as the
// catalogue's plural rule chooses for the language (untranslated: singular
// for 1), checked like tr().
inline const char* tr_n(const char* singular, const char* plural, unsigned long n)
{
    use_locale();
    return checked_translation(n == 1 ? singular : plural, ngettext(singular, plural, n));
}

}  // namespace termline
