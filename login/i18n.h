// Message catalogue of the login program: every text shown to the user goes
// through `_()`; `setup_messages()` binds the catalogue to the locale of the
// current environment.
#pragma once

#include <libintl.h>

// Sets the locale from the environment and makes "norvik" under
// /usr/share/locale the default catalogue.
void setup_messages();

// A catalogue text that is used as a format string. The translation is used
// only when it carries exactly the conversions of the original text, so a
// broken or foreign catalogue can never change what a format reads.
const char* format_text(const char* msgid);

// The catalogue text of `msgid`, or of `plural` when `n` asks for it, checked
// like format_text.
const char* format_text_n(const char* msgid, const char* plural, unsigned long n);

// `translated` when it reads the same arguments as `original`: the same
// number and types as the C library's format parser sees them, the same
// conversion letters and length modifiers, in the same order, no argument
// positions ("%1$s") and no "%n". Otherwise (also for a null `translated`)
// `original`.
const char* pick_format(const char* original, const char* translated);

#define _(text) format_text(text)
